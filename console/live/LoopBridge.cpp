/*
 * Work from other threads is queued in jobs_ and run by the thread that built the object, while
 * that thread is inside ServeUntil. Call blocks until its job has run and rethrows there what the
 * work threw; Post returns at once, and the queue owns its job. One mutex guards the queue and the
 * results, and it is released around each job and each done(), so both may post more work.
 */
#include "console/live/LoopBridge.h"

#include <memory>

namespace console {

LoopBridge::LoopBridge() : windowThread_(std::this_thread::get_id()) {}

LoopBridge::~LoopBridge() {
    for (Job* job : jobs_)
        if (!job->call)
            delete job;
}

void LoopBridge::Call(const std::function<void()>& work) {
    // Queued from here, the work would wait for the very thread that is blocked waiting for it.
    if (std::this_thread::get_id() == windowThread_) {
        work();
        return;
    }
    Job job;
    job.call = &work;
    std::unique_lock guard(lock_);
    jobs_.push_back(&job);
    wake_.notify_all();
    callDone_.wait(guard, [&] { return job.done; });
    if (job.failure)
        std::rethrow_exception(job.failure);
}

void LoopBridge::Post(std::function<void()> work) {
    auto job = std::make_unique<Job>();
    job->posted = std::move(work);
    std::lock_guard guard(lock_);
    jobs_.push_back(job.release());
    wake_.notify_all();
}

void LoopBridge::RunJobs(std::unique_lock<std::mutex>& guard) {
    while (!jobs_.empty()) {
        Job* job = jobs_.front();
        jobs_.pop_front();
        guard.unlock();
        if (!job->call) {
            std::unique_ptr<Job> posted(job);
            // What a posted piece raises is the window thread's own, as a window's would be.
            try {
                posted->posted();
            } catch (...) {
                guard.lock();
                throw;
            }
            guard.lock();
            continue;
        }
        try {
            (*job->call)();
        } catch (...) {
            job->failure = std::current_exception();
        }
        guard.lock();
        // The job lives on the calling thread's stack and may be gone once the lock is released,
        // so nothing touches it after this.
        job->done = true;
        callDone_.notify_all();
    }
}

void LoopBridge::ServeUntil(const std::function<bool()>& done) {
    ServeUntil(done, Clock::time_point::max());
}

bool LoopBridge::ServeUntil(const std::function<bool()>& done, Clock::time_point deadline) {
    std::unique_lock guard(lock_);
    for (;;) {
        RunJobs(guard);
        guard.unlock();
        const bool finished = done();
        guard.lock();
        if (finished)
            return true;
        if (!jobs_.empty())
            continue;
        if (deadline == Clock::time_point::max())
            wake_.wait(guard, [&] { return !jobs_.empty(); });
        else if (!wake_.wait_until(guard, deadline, [&] { return !jobs_.empty(); })) {
            guard.unlock();
            return done();
        }
    }
}

} // namespace console
