#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// A serial device as the port dialogs offer it.
struct SerialDevice {
    std::string path;        // what the port name becomes when it is chosen
    std::string byId;        // its stable name under /dev/serial/by-id, or empty
    std::string description; // the system's description of it, or empty
    std::optional<std::uint16_t> vendorId;
    std::optional<std::uint16_t> productId;
    std::vector<std::string> portNames; // the COMn names the command line gave it

    // One line: the path, then what tells it from the others.
    std::string Text() const;
};

// The serial devices a user can choose: those the system lists (through udev), then those the
// command line mapped a port name to (a pseudo-terminal is never in the system's list), then
// `known` paths such as the remembered port, which stay on offer while they are unplugged.
class SerialDevices {
public:
    static std::vector<SerialDevice> Find(const std::vector<std::string>& known,
                                          const std::string& byIdFolder = "/dev/serial/by-id");
};

} // namespace platform
