#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace console {

class ConsoleDevice;

// What the console device file's throttle row tells the throttle calibration: the raw sensor
// byte and the two calibration variables that hold the sensor's end points.
struct ThrottleSettings {
    std::string readingAddress;
    std::string minName;
    std::string maxName;
    bool writeAfterOk = false;

    // Without the row, or without a device, the address is empty and the rest stays. Raises the
    // row's error after taking what was read before it.
    void Read(const ConsoleDevice* device);
    // The address goes into a read frame as it is, so it must be 8 hex digits 0-9, A-F.
    std::optional<std::uint32_t> Address() const;
};

} // namespace console
