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
    // The longest name a port may have: the system's longest path.
    static constexpr std::size_t kMaxLength = 4095;

    // Adds "COMn=DEVICE"; false when the text has another shape or DEVICE is no port name.
    static bool AddMapping(const std::string& mapping);
    // Why AddMapping refuses `mapping`, as the command line's error says it.
    static std::string MappingError(const std::string& mapping);
    // Why `name` can be no port name (too long, or a control character in it); empty when it
    // can be one.
    static std::string Refusal(const std::string& name);
    // `name` as a message quotes it: a long one cut, with its length after it.
    static std::string Quoted(const std::string& name);
    static void Map(const std::string& name, const std::string& device);
    static void Clear();
    // The device for a port name, or none for a name that is neither COMn nor a path, or that
    // Refusal refuses.
    static std::optional<std::string> Resolve(const std::string& name);
    // The remapped names ("COMn", device), by n.
    static std::vector<std::pair<std::string, std::string>> Mapped();
};

} // namespace platform
