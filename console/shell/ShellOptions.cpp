#include "console/shell/ShellOptions.h"

#include <stdexcept>

ShellOptions ShellOptions::Parse(const std::vector<std::string>& args) {
    ShellOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size())
                throw std::invalid_argument(arg + " needs a value");
            return args[++i];
        };
        if (arg == "--help" || arg == "-h")
            options.help = true;
        else if (arg == "--version")
            options.version = true;
        else if (arg == "--port")
            options.portMappings.push_back(value());
        else if (arg.rfind("--port=", 0) == 0)
            options.portMappings.push_back(arg.substr(7));
        else if (arg == "--start-folder")
            options.startFolder = value();
        else if (arg.rfind("--start-folder=", 0) == 0)
            options.startFolder = arg.substr(15);
        else
            throw std::invalid_argument("unknown argument \"" + arg + "\"");
    }
    return options;
}

std::string ShellOptions::Help() {
    return "usage: dravina [--port COMn=DEVICE]... [--start-folder DIR] [--help] [--version]\n"
           "  --port COMn=DEVICE   serve the port COMn by DEVICE (repeatable)\n"
           "  --start-folder DIR   keep the settings file C_Cns.cfg and the data logger files\n"
           "                       in DIR (default: the current folder)\n"
           "  --help               show this text\n"
           "  --version            show the program's version\n";
}

std::string ShellOptions::Version() {
    return "dravina 1.0.1.0\n";
}
