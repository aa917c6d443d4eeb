/*
 * Applies one line's settings to a freshly opened port and undoes them on destruction. The state
 * and time-outs are saved before anything is changed, and the destructor restores them when every
 * step succeeded.
 */
#include "platform/serial/ConfiguredPort.h"

namespace platform {

ConfiguredPort::~ConfiguredPort() {
    if (configured_) {
        // Both calls need the open descriptor, so they come before Close.
        SetState(savedState_);
        SetTimeouts(savedTimeouts_);
    }
    Close();
}

int ConfiguredPort::OpenConfigured(const Line& line, const PortTimeouts& standing) {
    if (!Open(line.name))
        return 1;
    if (!GetTimeouts(savedTimeouts_))
        return 2;
    if (!GetState(savedState_))
        return 3;
    if (!SetQueueSizes(4096, 4096))
        return 4;

    // Starting from the saved state keeps the terminal settings that Line does not cover.
    PortState state = savedState_;
    state.baudRate = line.baudRate;
    state.byteSize = line.byteSize;
    switch (line.parity) {
    case 0:
        state.parity = Parity::None;
        break;
    case 1:
        state.parity = Parity::Even;
        break;
    case 2:
        state.parity = Parity::Odd;
        break;
    case 3:
        state.parity = Parity::Mark;
        break;
    default:
        return 5;
    }
    if (line.stopBits != 1 && line.stopBits != 2)
        return 6;
    state.stopBits = line.stopBits;
    state.raw = true;
    state.parityCheck = true;
    state.rtsCts = line.rtsCts;
    state.xonOutput = line.xonXoff;
    state.xonInput = line.xonXoff;
    state.xonChar = 0x11;
    state.xoffChar = 0x13;
    // DTR held off; RTS held off unless it does the handshake.
    if (state.dtr)
        state.dtr = false;
    // dtr and rts hold a value only where the device reported its modem lines; an empty one stays
    // empty and is left alone.
    if (state.rts && !line.rtsCts)
        state.rts = false;
    if (!SetState(state))
        return 7;
    if (!SetTimeouts(standing))
        return 8;
    configured_ = true;
    return 0;
}

} // namespace platform
