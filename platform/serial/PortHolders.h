#pragma once

#include "platform/serial/PortOpenError.h"

#include <string>
#include <vector>

namespace platform {

// Which other processes hold a device, so that a busy port's message can name them.
class PortHolders {
public:
    // Every process but this one that has the character device at `path` open, by pid: those
    // whose descriptors this user may look at (/proc/PID/fd, matched by device number), and
    // every holder of a lock on it whatever its user (/proc/locks, which anyone may read).
    // Each named as the kernel names its program (/proc/PID/comm). Empty when `path` is no
    // character device or nobody else was found.
    static std::vector<PortHolder> Of(const std::string& path);
    // Whether anyone has the device at `path` open: another process, or this one through a
    // descriptor other than `own`.
    static bool AnyBut(const std::string& path, int own);
};

} // namespace platform
