#pragma once

#include <cstdint>
#include <optional>
#include <string>

class AppCfg;

// What the console device file tells the throttle calibration: in its first table, the first
// record of code "9" names the raw sensor byte and the two calibration variables that hold the
// sensor's end points.
struct ThrottleSettings {
    std::string readingAddress;
    std::string minName;
    std::string maxName;
    bool writeAfterOk = false;

    // Without such a record, or without a document, the address is empty and the rest stays.
    void Read(const AppCfg* deviceDoc);
    // The address goes into a read frame as it is, so it must be 8 hex digits 0-9, A-F.
    std::optional<std::uint32_t> Address() const;
};
