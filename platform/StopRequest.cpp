/*
 * Carries a stop request from a signal or a direct call to whatever is waiting. Each request
 * raises a counter, which code can test, and writes to an event descriptor, which wakes a poll. A
 * process-wide pointer leads the signal handler to the request in use, so one StopSignals at a
 * time can be in force.
 */
#include "platform/StopRequest.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<StopRequest*> signalled{nullptr};
struct sigaction replaced[std::size(kStopSignals)];

void OnStopRequestSignal(int signal) {
    // Request's write may change errno under the interrupted code.
    const int saved = errno;
    if (StopRequest* request = signalled.load())
        request->Request(signal);
    errno = saved;
}

} // namespace

StopRequest::StopRequest() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (fd_ < 0)
        throw std::runtime_error("cannot make an event descriptor for stop requests");
}

StopRequest::~StopRequest() {
    ::close(fd_);
}

void StopRequest::Request(int signal) noexcept {
    if (signal != 0)
        signal_.store(signal);
    // Counted before the write, so a waiter woken by the descriptor already finds Requested()
    // true.
    count_.fetch_add(1);
    const eventfd_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(fd_, &one, sizeof one);
}

bool StopRequest::Sleep(std::chrono::milliseconds time) const {
    const auto deadline = std::chrono::steady_clock::now() + time;
    while (!Requested()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return true;
        // An early return, as from a signal, loops back to recompute the time left.
        pollfd p{fd_, POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(left.count()));
    }
    return false;
}

StopSignals::StopSignals(StopRequest& request) {
    // Set before the handlers are installed, and cleared after they are gone, so a signal in
    // between finds its request.
    signalled.store(&request);
    struct sigaction action {};
    action.sa_handler = OnStopRequestSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
        ::sigaction(kStopSignals[i], &action, &replaced[i]);
}

StopSignals::~StopSignals() {
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
        ::sigaction(kStopSignals[i], &replaced[i], nullptr);
    signalled.store(nullptr);
}

} // namespace platform
