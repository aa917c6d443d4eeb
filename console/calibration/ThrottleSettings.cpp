/*
 * Overlays the columns present in the device's throttle row on the current settings; the address
 * stays text until Address converts it.
 */
#include "console/calibration/ThrottleSettings.h"

#include "console/live/ConsoleDevice.h"

namespace console {

void ThrottleSettings::Read(const ConsoleDevice* device) {
    readingAddress.clear();
    if (!device)
        return;
    const ConsoleDevice::ThrottleRecord& row = device->Throttle();
    if (row.address)
        readingAddress = *row.address;
    if (row.minName)
        minName = *row.minName;
    if (row.maxName)
        maxName = *row.maxName;
    if (row.writeAfterOk)
        writeAfterOk = *row.writeAfterOk;
    // Runs last because it can throw, and the columns above must be stored by then.
    row.Check();
}

std::optional<std::uint32_t> ThrottleSettings::Address() const {
    return ConsoleDevice::EcuAddress(readingAddress);
}

} // namespace console
