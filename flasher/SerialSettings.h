#pragma once

#include <string>

namespace flasher {

// The flash programmer's serial settings, copied into every ComPort it opens.
struct SerialSettings {
    // "COM1".."COM4", or a device path.
    std::string portName = "COM1";
    int baudRate = 38400;
    int byteSize = 8;
    // 0 none, 1 even, 2 odd, 3 mark.
    int parity = 0;
    int stopBits = 1;
    bool xonXoff = false;
    bool rtsCts = false;
    // Kept with the settings; the programmer sends fixed 32-byte blocks.
    int blockSize = 10;
};

} // namespace flasher
