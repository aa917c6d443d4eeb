#pragma once

#include "platform/Exception.h"

#include <optional>
#include <string>

namespace console {

class EZirIzi : public platform::Exception {
public:
    using platform::Exception::Exception;
};

// The code and the upper-cased file name of a device file name "<prefix><code>$<suffix>".
struct DeviceFileName {
    std::string code;
    std::string fileName;
};

// "CNS_<code>$...DCN": the console code of 1 to 8 characters; "NO_DEVICE" stands for itself.
// Any other name raises EZirIzi "Bad DB Id".
DeviceFileName ParseConsoleFileName(const std::string& path);
// The same for calibration descriptors, "GEN_<code>$...DGN".
DeviceFileName ParseCalibrationFileName(const std::string& path);

// The text after the last '$' of a console device file name ("01.DCN").
std::string DeviceSuffix(const std::string& consoleDeviceFile);
// The calibration descriptor's suffix that goes with a console device file ("01.DGN").
std::string CalibrationSuffix(const std::string& consoleDeviceFile);

// The console device file of an ECU's console code: "CNS_" + code + "$" + the suffix of the
// device file in use.
std::string ConsoleFileNameFor(const std::string& consoleCode,
                               const std::string& consoleDeviceFile);
// The path of the console device file of an ECU's console code in `folder`: the file named
// ConsoleFileNameFor, whatever its case. With no device file in use, whose suffix would be
// kept, the first (by name) "CNS_<code>$*.DCN" there.
std::optional<std::string> FindConsoleDeviceFile(const std::string& folder,
                                                 const std::string& consoleCode,
                                                 const std::string& consoleDeviceFile);
// The calibration descriptor of an ECU's calibration code: "GEN_" + code + "$" + the calibration
// suffix that goes with the device file in use.
std::string CalibrationFileNameFor(const std::string& calibrationCode,
                                   const std::string& consoleDeviceFile);

} // namespace console
