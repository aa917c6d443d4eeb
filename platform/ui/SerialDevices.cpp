/*
 * Gathers the serial devices for the port dialogs and words the line each is shown as. Find starts
 * from the system's ports in numeric order, then adds mapped devices and known paths, reusing an
 * entry that already has the same path. The by-id names are attached last, so that entries the
 * system did not list can get one too.
 */
#include "platform/ui/SerialDevices.h"

#include "platform/serial/PortNames.h"

#include <QCollator>
#include <QSerialPortInfo>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>

namespace platform {

namespace {

namespace fs = std::filesystem;

// weakly_canonical accepts a path whose end does not exist, as for an unplugged device; on an
// error the path stays as given.
std::string Canonical(const std::string& path) {
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(path, error);
    return error ? path : resolved.string();
}

// The device each by-id link points at, to its link.
std::map<std::string, std::string> ByIdNames(const std::string& folder) {
    std::map<std::string, std::string> names;
    std::error_code error;
    // A folder that cannot be opened sets the error and gives an end iterator, so the map stays
    // empty.
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (!entry.is_symlink(error))
            continue;
        const std::string link = entry.path().string();
        const std::string device = Canonical(link);
        // Several links may name one device; the listing order must not depend on the folder's.
        auto [at, added] = names.emplace(device, link);
        if (!added && link < at->second)
            at->second = link;
    }
    return names;
}

// Four digits and the terminator fill the buffer exactly: 0x403 gives "0403".
std::string Hex4(std::uint16_t value) {
    char text[5];
    std::snprintf(text, sizeof text, "%04x", value);
    return text;
}

} // namespace

// The description stands in only when there is no by-id name. A device "/dev/ttyS0" described as
// "UART" and mapped to COM2 reads "/dev/ttyS0 — UART, COM2".
std::string SerialDevice::Text() const {
    std::vector<std::string> details;
    if (!byId.empty())
        details.push_back(fs::path(byId).filename().string());
    else if (!description.empty())
        details.push_back(description);
    if (vendorId && productId)
        details.push_back(Hex4(*vendorId) + ":" + Hex4(*productId));
    details.insert(details.end(), portNames.begin(), portNames.end());
    std::string text = path;
    for (std::size_t i = 0; i < details.size(); ++i)
        text += (i == 0 ? " — " : ", ") + details[i];
    return text;
}

std::vector<SerialDevice> SerialDevices::Find(const std::vector<std::string>& known,
                                              const std::string& byIdFolder) {
    std::vector<SerialDevice> devices;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        SerialDevice device;
        device.path = info.systemLocation().toStdString();
        device.description =
            (info.description().isEmpty() ? info.manufacturer() : info.description()).toStdString();
        if (info.hasVendorIdentifier())
            device.vendorId = info.vendorIdentifier();
        if (info.hasProductIdentifier())
            device.productId = info.productIdentifier();
        devices.push_back(std::move(device));
    }
    QCollator numeric;
    // Puts ttyUSB2 before ttyUSB10, which a plain text comparison would reverse.
    numeric.setNumericMode(true);
    std::sort(devices.begin(), devices.end(), [&](const SerialDevice& a, const SerialDevice& b) {
        return numeric.compare(QString::fromStdString(a.path), QString::fromStdString(b.path)) < 0;
    });

    // Finds the entry of a path or appends one with nothing but the path. The iterator holds only
    // until the next call, since push_back may move the entries.
    auto listed = [&](const std::string& path) {
        auto at = std::find_if(devices.begin(), devices.end(),
                               [&](const SerialDevice& d) { return d.path == path; });
        if (at != devices.end())
            return at;
        devices.push_back({path, {}, {}, {}, {}, {}});
        return devices.end() - 1;
    };
    // Only a path can become a port name of its own.
    auto isPath = [](const std::string& text) { return !text.empty() && text[0] == '/'; };
    for (const auto& [name, device] : PortNames::Mapped())
        if (isPath(device))
            listed(device)->portNames.push_back(name);
    for (const std::string& path : known)
        if (isPath(path))
            listed(path);

    // Both sides are resolved, so a mapped path that is itself a link still finds its by-id name.
    const auto byId = ByIdNames(byIdFolder);
    for (SerialDevice& device : devices)
        if (const auto at = byId.find(Canonical(device.path)); at != byId.end())
            device.byId = at->second;
    return devices;
}

} // namespace platform
