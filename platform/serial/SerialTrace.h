#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <string_view>

namespace platform {

// A record, for support, of what every serial port of the process does while the trace is
// started: each port's opening, settings and closing, and the bytes each way, one burst a line.
// Each line is appended with a write of its own, so a crash keeps what was written.
class SerialTrace {
public:
    // Appends to `path` (created 0600 when missing); false, with the system's reason in
    // `error`, when it cannot be opened. `program` names the program in the first line.
    static bool Start(const std::string& path, const std::string& program, std::string& error);
    static void Stop();
    static bool Active() { return active_.load(std::memory_order_relaxed); }

private:
    friend class PortTrace;
    using Clock = std::chrono::steady_clock;

    // One line: the milliseconds from the start to `when`, a space, `event`.
    static void Append(Clock::time_point when, std::string_view event);
    // Changes at every start, so that a burst begun under an earlier trace is not written.
    static unsigned Generation();
    static int NextPortNumber();

    static inline std::atomic<bool> active_{false};
};

} // namespace platform
