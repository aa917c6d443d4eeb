#include "tools/ecusim/DeviceStreamLayout.h"

#include "console/config/Appcfg.h"
#include "console/live/BuildConsolePacket.h"
#include "console/live/ConsoleDevice.h"
#include "console/live/PacchettoCons.h"
#include "console/live/Variabile.h"

#include <stdexcept>

namespace ecusim {

using namespace console;

StreamLayout DeviceStreamLayout::Read(const std::string& path) {
    AppCfg document;
    document.Load(path);
    return FromDocument(document);
}

// The console's own packet builder reads the file, so the frames always match what the console
// expects of the same file.
StreamLayout DeviceStreamLayout::FromDocument(const AppCfg& document) {
    return FromDevice(ConsoleDevice(document));
}

StreamLayout DeviceStreamLayout::FromDevice(const ConsoleDevice& device) {
    const auto packet = BuildConsolePacket(device);
    if (!packet)
        throw std::invalid_argument("the device file describes no console packet");
    StreamLayout layout;
    for (int i = 0; i < packet->QuantityCount(); ++i) {
        const Variabile* q = packet->QuantityAt(i);
        layout.Add({q->Name(), q->TypeCode(), i});
    }
    return layout;
}

} // namespace ecusim
