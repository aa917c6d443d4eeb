#pragma once

#include "platform/ui/UiBridge.h"

namespace platform {

// UiBridge over the Qt event loop of the application's main thread.
class QtUiBridge : public UiBridge {
public:
    void Call(const std::function<void()>& work) override;
    void Post(std::function<void()> work) override;
    // A nested event loop that waits for events between its looks at `done`.
    void ServeUntil(const std::function<bool()>& done) override;
};

} // namespace platform
