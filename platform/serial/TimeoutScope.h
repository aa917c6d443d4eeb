#pragma once

#include "platform/serial/PortTimeouts.h"
#include "platform/serial/SerialPort.h"

namespace platform {

// Sets an operation's own time-outs and puts back the ones it found on every way out.
class TimeoutScope {
public:
    TimeoutScope(SerialPort& port, const PortTimeouts& timeouts) : port_(port) {
        ok_ = port_.GetTimeouts(previous_) && port_.SetTimeouts(timeouts);
    }
    ~TimeoutScope() { port_.SetTimeouts(previous_); }
    TimeoutScope(const TimeoutScope&) = delete;
    TimeoutScope& operator=(const TimeoutScope&) = delete;
    bool Ok() const { return ok_; }

private:
    SerialPort& port_;
    PortTimeouts previous_{};
    bool ok_ = false;
};

} // namespace platform
