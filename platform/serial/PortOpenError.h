#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Why a serial port did not open, so that the message can name the device and the reason.
enum class PortOpenCause {
    None,
    // Another process holds it (its lock or its exclusive mode).
    Busy,
    // Its exclusive mode refuses the open, but no process of this user holds it and none holds
    // its lock: another user's program has it, or one that ended abruptly left the mode behind.
    ExclusiveLeft,
    NotFound,
    NoPermission,
    // A regular file, a folder, or a device that is not a terminal such as /dev/null.
    NotSerial,
    // The name is neither a port name nor a device path.
    UnknownName,
    // Any other failure; the system error says which.
    Other,
};

// A process that has a device open: the kernel's short name of its program, and its pid.
struct PortHolder {
    std::string name;
    int pid = 0;
    bool operator==(const PortHolder&) const = default;
};

struct PortOpenError {
    PortOpenCause cause = PortOpenCause::None;
    // The device path, or the name as given when it names no device.
    std::string device;
    // errno of the call that failed; 0 when no call failed.
    int systemError = 0;
    // For a busy device, the other processes found holding it, by pid; this one never.
    std::vector<PortHolder> holders;
};

// The cause in English, for a program without a message file; for Other the start of a text
// that the system's reason follows.
std::string_view PortOpenCauseText(PortOpenCause cause);

// What comes before the holders of a busy device, in English.
std::string_view PortHoldersText();

// "ModemManager (pid 812), minicom (pid 2301)".
std::string PortHolderList(const std::vector<PortHolder>& holders);

// The line under a port opening error: "<device>: " and the cause's text, with the system's
// reason after it for Other; then, when holders were found, `holdersText`, " ", their list and
// ".". Empty when the port opened and a later step failed.
std::string PortOpenDetail(const PortOpenError& error, std::string_view causeText,
                           std::string_view holdersText);
inline std::string PortOpenDetail(const PortOpenError& error) {
    return PortOpenDetail(error, PortOpenCauseText(error.cause), PortHoldersText());
}

} // namespace platform
