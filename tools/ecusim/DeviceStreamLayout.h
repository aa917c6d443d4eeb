#pragma once

#include "tools/ecusim/StreamLayout.h"

#include <optional>
#include <string>

class AppCfg;

// What the stand-in ECU needs from a console device file: the quantities of its stream.
class DeviceStreamLayout {
public:
    // Loads the file; throws its document's or the conversion's error.
    static StreamLayout Read(const std::string& path);
    // The quantity rows of the document's first table, in frame order.
    static StreamLayout FromDocument(const AppCfg& document);
    // The console code in a name "CNS_<code>$<suffix>.DCN" when it has 8 characters.
    static std::optional<std::string> ConsoleCodeOf(const std::string& path);
};
