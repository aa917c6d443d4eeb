#pragma once

#include "flasher/SerialSettings.h"
#include "platform/serial/ConfiguredPort.h"
#include "platform/serial/PortOpenError.h"
#include "platform/serial/PortState.h"
#include "platform/serial/PortTimeouts.h"

namespace flasher {

// The flash programmer's link: one exclusively opened port carrying raw bytes, with retries.
// Every operation returns true or false and never throws.
class ComPort {
public:
    explicit ComPort(SerialSettings settings);
    ComPort(const ComPort&) = delete;
    ComPort& operator=(const ComPort&) = delete;

    // 0 when open and configured, else the failing step: 1 open, 2 read time-outs, 3 read
    // state, 4 queue sizes, 5 parity, 6 stop bits, 7 apply state, 8 set time-outs.
    int Status() const { return status_; }
    // Why the device did not open (status 1); cause None otherwise.
    const platform::PortOpenError& OpenError() const { return port_.OpenError(); }

    bool Send(const unsigned char* buffer, int count);
    // Exactly count bytes, or false.
    bool Receive(unsigned char* buffer, int count);
    bool ClearOutput();
    bool ClearInput();
    // Clears the port's error state only.
    bool ClearErrors();

    // Sends and receives end at once, without their retries, once `stop` is asked.
    void StopOn(const platform::StopRequest* stop) { port_.StopOn(stop); }
    // The device went away (hang-up, adapter pulled out): nothing more will pass.
    bool LineGone() { return status_ == 0 && !port_.ClearErrors(); }

private:
    SerialSettings settings_;
    int status_ = 0;
    platform::ConfiguredPort port_;
};

} // namespace flasher
