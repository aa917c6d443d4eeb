#pragma once

#include <string>
#include <vector>

// dravina [--port COMn=DEVICE]... [--start-folder DIR] [--help] [--version]
struct ShellOptions {
    std::vector<std::string> portMappings;
    std::string startFolder;
    bool help = false;
    bool version = false;

    // Throws std::invalid_argument naming what is wrong.
    static ShellOptions Parse(const std::vector<std::string>& args);
    static std::string Help();
    static std::string Version();
};
