#pragma once

#include <string>

namespace console {

// The console's serial line settings: one per main window, copied into every ComPort.
struct SerialSettings {
    // "COM1".."COM4", or a device path.
    std::string portName = "COM1";
    int baudRate = 9600;
    int byteSize = 8;
    // 0 none, 1 even, 2 odd, 3 mark.
    int parity = 0;
    int stopBits = 1;
    bool xonXoff = false;
    bool rtsCts = false;
    // Data bytes per block write of a calibration transfer; ComPort does not use it.
    int blockSize = 40;
};

} // namespace console
