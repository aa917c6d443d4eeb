#pragma once

#include <string>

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
