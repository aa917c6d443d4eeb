#pragma once

#include <functional>

namespace platform {

// Runs a piece of work in the window thread and waits for it, so that a worker thread can
// change controls safely. Called from the window thread itself, it runs the work at once.
// An exception thrown by the work reaches the caller.
class UiBridge {
public:
    virtual ~UiBridge() = default;
    virtual void Call(const std::function<void()>& work) = 0;
    // Runs `work` in the window thread later, and returns at once, from any thread.
    virtual void Post(std::function<void()> work) = 0;
    // From the window thread: serves the window thread's work until `done` holds, sleeping
    // while there is none. `done` is asked again after each piece, so another thread that
    // makes it hold posts a piece (of nothing, if need be).
    virtual void ServeUntil(const std::function<bool()>& done) = 0;
};

} // namespace platform
