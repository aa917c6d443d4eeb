#pragma once

#include "tools/ecusim/StreamLayout.h"

#include <string>

namespace console {
class AppCfg;
}
namespace console {
class ConsoleDevice;
}

namespace ecusim {

// What the stand-in ECU needs from a console device file: the quantities of its stream.
class DeviceStreamLayout {
public:
    // Loads the file; throws its document's or the conversion's error.
    static StreamLayout Read(const std::string& path);
    // The quantities of the packet the document describes, in frame order.
    static StreamLayout FromDocument(const console::AppCfg& document);
    // The quantities of the device's packet, in frame order.
    static StreamLayout FromDevice(const console::ConsoleDevice& device);
};

} // namespace ecusim
