#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// Maps the programs' port names to devices. "COMn" goes to /dev/ttyS(n-1) unless the command
// line remapped it with --port COMn=DEVICE; a name that starts with '/' is a device path.
class PortNames {
public:
    // Adds "COMn=DEVICE"; false when the text has another shape.
    static bool AddMapping(const std::string& mapping);
    static void Map(const std::string& name, const std::string& device);
    static void Clear();
    // The device for a port name, or none for a name that is neither COMn nor a path.
    static std::optional<std::string> Resolve(const std::string& name);
    // The remapped names ("COMn", device), by n.
    static std::vector<std::pair<std::string, std::string>> Mapped();
};

} // namespace platform
