#pragma once

#include <optional>
#include <termios.h>

namespace platform {

enum class Parity { None, Even, Odd, Mark, Space };

// The device control state of a serial port: the fields the programs set, plus the whole
// terminal state as read, so that writing back an unchanged state changes nothing.
struct PortState {
    int baudRate = 9600;
    int byteSize = 8;
    Parity parity = Parity::None;
    int stopBits = 1;
    // Input parity checking; only meaningful with a parity.
    bool parityCheck = false;
    bool rtsCts = false;
    // Software flow control, kept per direction so that a state read back is written back as
    // it was: XON/XOFF obeyed on output (IXON) and sent for input (IXOFF).
    bool xonOutput = false;
    bool xonInput = false;
    unsigned char xonChar = 0x11;
    unsigned char xoffChar = 0x13;
    // Binary mode: no line editing, echo, signals or character translation.
    bool raw = true;
    // Modem control lines, where the device has them (a pseudo-terminal has none).
    std::optional<bool> dtr;
    std::optional<bool> rts;
    termios native{};
};

} // namespace platform
