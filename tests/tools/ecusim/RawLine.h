#pragma once

#include "platform/serial/SerialPort.h"

#include <string>

using namespace platform;

// The test's end of an ecusim line: raw bytes with short time-outs.
class RawLine {
public:
    explicit RawLine(const std::string& path) {
        ok_ = port_.Open(path);
        PortState state;
        ok_ = ok_ && port_.GetState(state);
        state.raw = true;
        ok_ = ok_ && port_.SetState(state) && port_.SetTimeouts({200, 10, 500, 10, 500});
    }
    bool Ok() const { return ok_; }

    void Write(const std::string& bytes) {
        std::size_t done = 0;
        port_.Write(bytes.data(), bytes.size(), done);
    }
    // Up to count bytes, ending at the time-outs.
    std::string Read(std::size_t count) {
        std::string bytes(count, '\0');
        std::size_t done = 0;
        port_.Read(bytes.data(), count, done);
        bytes.resize(done);
        return bytes;
    }
    SerialPort& Port() { return port_; }

private:
    SerialPort port_;
    bool ok_ = false;
};

inline std::string Framed(std::string frame) {
    unsigned sum = 0;
    for (const char c : frame)
        sum += static_cast<unsigned char>(c);
    frame += static_cast<char>(sum & 0xFF);
    return frame;
}

// True when the frame's last byte is the checksum of the others and the rest is ':' + hex.
inline bool GoodStreamFrame(const std::string& frame, std::size_t digits) {
    if (frame.size() != digits + 2 || frame[0] != ':')
        return false;
    for (std::size_t i = 1; i <= digits; ++i)
        if (!((frame[i] >= '0' && frame[i] <= '9') || (frame[i] >= 'A' && frame[i] <= 'F')))
            return false;
    return Framed(frame.substr(0, digits + 1)) == frame;
}
