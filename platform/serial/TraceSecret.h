#pragma once

#include "platform/serial/SerialPort.h"

#include <cstddef>

namespace platform {

// While it lives, bytes [begin, end) of every frame of `frameLength` bytes written to the port
// are left out of the serial trace; a frame may go out in several writes, and be written again
// by a retry.
class TraceSecret {
public:
    TraceSecret(SerialPort& port, std::size_t frameLength, std::size_t begin, std::size_t end)
        : port_(port) {
        port_.HideInTrace(frameLength, begin, end);
    }
    ~TraceSecret() { port_.EndHiding(); }
    TraceSecret(const TraceSecret&) = delete;
    TraceSecret& operator=(const TraceSecret&) = delete;

private:
    SerialPort& port_;
};

} // namespace platform
