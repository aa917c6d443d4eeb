#pragma once

#include <optional>
#include <string>

namespace console {

// The question the console start asks when no console device file in the folder is the ECU's:
// the window asks the user with its file dialog; a command does not ask.
class DeviceFileQuestion {
public:
    virtual ~DeviceFileQuestion() = default;
    // A console device file to use for an ECU of `consoleCode`, or none.
    virtual std::optional<std::string> AskForDeviceFile(const std::string& consoleCode) = 0;
};

// For a front end that asks nobody.
class NoDeviceFileQuestion : public DeviceFileQuestion {
public:
    std::optional<std::string> AskForDeviceFile(const std::string&) override {
        return std::nullopt;
    }
};

} // namespace console
