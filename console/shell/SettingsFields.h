#pragma once

#include "console/link/SerialSettings.h"

#include <string>

namespace console {

// The main window's fields that the settings file remembers between runs.
struct SettingsFields {
    std::string ConsoleDeviceFile;
    std::string CalibrationFolder;
    std::string MessagesFile = "English.dvl";
    // Only the port name and the baud rate are kept in the file.
    console::SerialSettings SerialSettings;
};

} // namespace console
