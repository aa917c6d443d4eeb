#include "flasher/ComPort.h"

#include <utility>

namespace {

constexpr int kAttempts = 5;

constexpr PortTimeouts kStanding{10, 5, 50, 10, 1000};
constexpr PortTimeouts kSend{500, 50, 800, 50, 1000};
constexpr PortTimeouts kReceive{100, 50, 800, 50, 1000};

} // namespace

// Sets an operation's own time-outs and puts back the ones it found on every way out.
class ComPort::TimeoutScope {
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

ComPort::ComPort(SerialSettings settings) : settings_(std::move(settings)) {
    if (!port_.Open(settings_.portName)) {
        status_ = 1;
        return;
    }
    if (!port_.GetTimeouts(savedTimeouts_)) {
        status_ = 2;
        return;
    }
    if (!port_.GetState(savedState_)) {
        status_ = 3;
        return;
    }
    if (!port_.SetQueueSizes(4096, 4096)) {
        status_ = 4;
        return;
    }

    PortState state = savedState_;
    state.baudRate = settings_.baudRate;
    state.byteSize = settings_.byteSize;
    switch (settings_.parity) {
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
        status_ = 5;
        return;
    }
    if (settings_.stopBits != 1 && settings_.stopBits != 2) {
        status_ = 6;
        return;
    }
    state.stopBits = settings_.stopBits;
    state.raw = true;
    state.parityCheck = true;
    state.rtsCts = settings_.rtsCts;
    state.xonXoff = settings_.xonXoff;
    state.xonChar = 0x11;
    state.xoffChar = 0x13;
    // DTR held off; RTS held off unless it does the handshake.
    if (state.dtr)
        state.dtr = false;
    if (state.rts && !settings_.rtsCts)
        state.rts = false;
    if (!port_.SetState(state)) {
        status_ = 7;
        return;
    }
    if (!port_.SetTimeouts(kStanding)) {
        status_ = 8;
        return;
    }
}

ComPort::~ComPort() {
    if (status_ == 0) {
        port_.SetState(savedState_);
        port_.SetTimeouts(savedTimeouts_);
    }
    port_.Close();
}

bool ComPort::ClearErrors() {
    return status_ == 0 && port_.ClearErrors();
}

bool ComPort::ClearOutput() {
    if (status_ != 0)
        return false;
    port_.ClearErrors();
    return port_.PurgeOutput();
}

bool ComPort::ClearInput() {
    if (status_ != 0)
        return false;
    port_.ClearErrors();
    return port_.PurgeInput();
}

bool ComPort::Send(const unsigned char* buffer, int count) {
    if (status_ != 0 || count < 0)
        return false;
    TimeoutScope scope(port_, kSend);
    if (!scope.Ok())
        return false;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::size_t done = 0;
        if (port_.Write(buffer, static_cast<std::size_t>(count), done) &&
            done == static_cast<std::size_t>(count))
            return port_.Flush();
        if (!port_.ClearErrors())
            return false;
        ClearInput();
        ClearOutput();
    }
    return false;
}

bool ComPort::Receive(unsigned char* buffer, int count) {
    if (status_ != 0 || count < 0)
        return false;
    TimeoutScope scope(port_, kReceive);
    if (!scope.Ok())
        return false;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::size_t done = 0;
        if (port_.Read(buffer, static_cast<std::size_t>(count), done) &&
            done == static_cast<std::size_t>(count))
            return true;
        if (!port_.ClearErrors())
            return false;
        ClearInput();
        ClearOutput();
    }
    return false;
}
