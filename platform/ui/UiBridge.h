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
};

} // namespace platform
