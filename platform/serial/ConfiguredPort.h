#pragma once

#include "platform/serial/PortState.h"
#include "platform/serial/PortTimeouts.h"
#include "platform/serial/SerialPort.h"

#include <string>

namespace platform {

// A serial port opened and set up in the steps both programs' ports share, keeping the state
// and time-outs it found so that they are put back at the end.
class ConfiguredPort : public SerialPort {
public:
    struct Line {
        std::string name;
        int baudRate = 9600;
        int byteSize = 8;
        int parity = 0; // 0 none, 1 even, 2 odd, 3 mark
        int stopBits = 1;
        bool xonXoff = false;
        bool rtsCts = false;
    };

    ConfiguredPort() = default;
    // Puts back the state and time-outs found at opening, when it was configured; then closes.
    ~ConfiguredPort();

    // 0 when open and configured, else the step that failed: 1 open, 2 read the time-outs,
    // 3 read the state, 4 queue sizes, 5 parity code, 6 stop bits, 7 apply the state, 8 set the
    // standing time-outs. After 1, OpenError() says why.
    int OpenConfigured(const Line& line, const PortTimeouts& standing);

private:
    bool configured_ = false;
    PortState savedState_{};
    PortTimeouts savedTimeouts_{};
};

} // namespace platform
