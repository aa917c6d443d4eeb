#pragma once

#include <string>

namespace console {

// What a calibration transfer shows while it runs: the progress window of the caller.
class TransferObserver {
public:
    virtual ~TransferObserver() = default;

    // The window appears with this caption and a bar from 0 to `maximum`, at 0.
    virtual void Open(const std::string& caption, unsigned maximum) = 0;
    virtual void SetCaption(const std::string& caption) = 0;
    // Moves the bar; the window lets pending messages run here, once per chunk.
    virtual void SetPosition(unsigned position) = 0;
    // The window goes away; called once after every Open.
    virtual void Close() = 0;
};

} // namespace console
