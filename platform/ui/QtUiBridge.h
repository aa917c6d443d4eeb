#pragma once

#include "platform/ui/UiBridge.h"

namespace platform {

// UiBridge over the Qt event loop of the application's main thread.
class QtUiBridge : public UiBridge {
public:
    void Call(const std::function<void()>& work) override;
};

} // namespace platform
