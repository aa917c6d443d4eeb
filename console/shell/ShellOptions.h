#pragma once

#include <string>
#include <vector>

namespace console {

// dravina [--port COMn=DEVICE]... [--start-folder DIR] [--help] [--version], and Qt's own
// options, which Qt takes out of argv when the application starts.
struct ShellOptions {
    std::vector<std::string> portMappings;
    std::string startFolder;
    bool help = false;
    bool version = false;

    // The arguments after the program's name; throws std::invalid_argument naming what is wrong.
    static ShellOptions Parse(const std::vector<std::string>& args);
    static std::string Help();
    static std::string Version();
};

} // namespace console
