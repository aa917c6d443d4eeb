#pragma once

#include <string>
#include <string_view>

namespace platform {

// Why a serial port did not open, so that the message can name the device and the reason.
enum class PortOpenCause {
    None,
    // Another process holds it (its lock or its exclusive mode).
    Busy,
    NotFound,
    NoPermission,
    // A regular file, a folder, or a device that is not a terminal such as /dev/null.
    NotSerial,
    // The name is neither a port name nor a device path.
    UnknownName,
    // Any other failure; the system error says which.
    Other,
};

struct PortOpenError {
    PortOpenCause cause = PortOpenCause::None;
    // The device path, or the name as given when it names no device.
    std::string device;
    // errno of the call that failed; 0 when no call failed.
    int systemError = 0;
};

// The cause in English, for a program without a message file; for Other the start of a text
// that the system's reason follows.
std::string_view PortOpenCauseText(PortOpenCause cause);

// The line under a port opening error: "<device>: " and the cause's text, with the system's
// reason after it for Other. Empty when the port opened and a later step failed.
std::string PortOpenDetail(const PortOpenError& error, std::string_view causeText);
inline std::string PortOpenDetail(const PortOpenError& error) {
    return PortOpenDetail(error, PortOpenCauseText(error.cause));
}

} // namespace platform
