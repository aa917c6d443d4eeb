#pragma once

#include "platform/ui/UiBridge.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace console {

// A UiBridge with no window toolkit: the thread that makes it is its window thread. Work handed
// over from other threads waits until that thread serves it, in ServeUntil.
class LoopBridge : public platform::UiBridge {
public:
    using Clock = std::chrono::steady_clock;

    LoopBridge();
    ~LoopBridge() override;
    LoopBridge(const LoopBridge&) = delete;
    LoopBridge& operator=(const LoopBridge&) = delete;

    void Call(const std::function<void()>& work) override;
    void Post(std::function<void()> work) override;
    void ServeUntil(const std::function<bool()>& done) override;
    // The same, giving up at `deadline`; true when `done` holds.
    bool ServeUntil(const std::function<bool()>& done, Clock::time_point deadline);

private:
    struct Job {
        // A call waits for its work, which stays the caller's; a post owns its own.
        const std::function<void()>* call = nullptr;
        std::function<void()> posted;
        bool done = false;
        std::exception_ptr failure;
    };

    // Runs the queued jobs; the lock is held on entry and on return, never while a job runs.
    void RunJobs(std::unique_lock<std::mutex>& guard);

    const std::thread::id windowThread_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable callDone_;
    std::deque<Job*> jobs_;
};

} // namespace console
