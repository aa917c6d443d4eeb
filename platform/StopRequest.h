#pragma once

#include <atomic>
#include <chrono>

namespace platform {

// A request to stop a long operation, from a signal handler, a window or a test. Its descriptor
// turns readable at the first request and stays so, so that a wait that polls it beside its
// device ends at once instead of at its time limit.
class StopRequest {
public:
    StopRequest();
    ~StopRequest();
    StopRequest(const StopRequest&) = delete;
    StopRequest& operator=(const StopRequest&) = delete;

    // Safe in a signal handler. `signal` 0: asked by the program itself.
    void Request(int signal = 0) noexcept;
    bool Requested() const noexcept { return count_.load() > 0; }
    // How many requests came; a second one asks for the quickest way out.
    int Count() const noexcept { return count_.load(); }
    // The signal of the last request that came from one, or 0.
    int Signal() const noexcept { return signal_.load(); }
    // Readable from the first request on.
    int Fd() const noexcept { return fd_; }

    // Waits `time` unless a stop is asked first; false when one was.
    bool Sleep(std::chrono::milliseconds time) const;

private:
    int fd_ = -1;
    std::atomic<int> count_{0};
    std::atomic<int> signal_{0};
};

// While it lives, SIGINT, SIGTERM and SIGHUP are stop requests: none ends the process, each
// ends in the operation's own stop sequence. The handlers it replaced come back after it.
class StopSignals {
public:
    explicit StopSignals(StopRequest& request);
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;
};

} // namespace platform
