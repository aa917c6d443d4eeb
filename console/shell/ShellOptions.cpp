#include "console/shell/ShellOptions.h"

#include "platform/cli/CommandLine.h"

#include <Version.h>

namespace console {

using namespace platform;

namespace {

std::string Refusal(const std::string& argument) {
    return "unknown argument \"" + argument + "\"";
}

} // namespace

ShellOptions ShellOptions::Parse(const std::vector<std::string>& args) {
    static const CommandLine line(
        {{"help", false, "h"}, {"version"}, {"port", true}, {"start-folder", true}}, Refusal, true);
    ShellOptions options;
    for (const auto& [option, value] : line.Options(args)) {
        if (option == "--help")
            options.help = true;
        else if (option == "--version")
            options.version = true;
        else if (option == "--port")
            options.portMappings.push_back(value);
        else
            options.startFolder = value;
    }
    return options;
}

std::string ShellOptions::Help() {
    return "usage: dravina [--port COMn=DEVICE]... [--start-folder DIR] [--help] [--version]\n"
           "  --port COMn=DEVICE   serve the port COMn by DEVICE (repeatable)\n"
           "  --start-folder DIR   keep the settings file C_Cns.cfg and the data logger files\n"
           "                       in DIR (default: the current folder)\n"
           "  --help               show this text\n"
           "  --version            show the program's version\n"
           "An option's value may also follow '=' (--port=COM1=/dev/ttyUSB0); \"--\" ends the\n"
           "options. Qt's own options (-platform NAME, -style NAME, ...) go to Qt.\n";
}

std::string ShellOptions::Version() {
    return std::string("dravina ") + kProgramVersion + "\n";
}

} // namespace console
