#pragma once

#include "tools/ecusim/ByteLog.h"
#include "tools/ecusim/FlashEcu.h"
#include "tools/ecusim/FlashOptions.h"
#include "tools/ecusim/PtyPair.h"

#include <atomic>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace ecusim {

// The boot mode and kernel served on their own pseudo-terminal, for a program or a test.
// With pacing, every byte takes its wire time at the line's current rate in each direction:
// a byte the programmer writes reaches the ECU one byte time after the line is free, and an
// answer reaches the programmer one byte time after it was sent. With an adapter latency, the
// answers then wait as in a USB adapter's chip before they go out. While nobody has the line
// open, what the ECU sends is lost and the loop sleeps until the next opening.
class FlashSim {
public:
    // Throws std::runtime_error when the --kernel file cannot be read as a kernel.
    explicit FlashSim(FlashOptions options);
    ~FlashSim();
    FlashSim(const FlashSim&) = delete;
    FlashSim& operator=(const FlashSim&) = delete;

    // Throws std::runtime_error when no pseudo-terminal can be made or the log cannot be
    // opened.
    void Start();
    void Stop();
    const std::string& SlavePath() const { return pty_->SlavePath(); }
    FlashEcu& Ecu() { return ecu_; }
    // Every byte the programmer wrote, including those the boot mode ignores.
    std::size_t BytesReceived() const { return received_; }

private:
    struct Timed {
        SimClock::time_point due;
        std::uint8_t byte;
    };

    void Run();
    SimClock::duration ByteTime() const;
    // Writes what the line carries now, through the adapter's holding buffer when it has one.
    void Deliver(const std::string& bytes, SimClock::time_point now);
    void Write(std::string_view bytes);

    FlashOptions options_;
    std::unique_ptr<ByteLog> log_;
    FlashEcu ecu_;
    std::unique_ptr<PtyPair> pty_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> received_{0};
    std::deque<Timed> inbound_;
    std::deque<Timed> outbound_;
    // Bytes the adapter holds for the programmer, and since when the first of them waits.
    std::string held_;
    SimClock::time_point heldSince_{};
    int wake_[2] = {-1, -1};
};

} // namespace ecusim
