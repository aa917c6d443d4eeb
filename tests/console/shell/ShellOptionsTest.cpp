#include "console/shell/ShellOptions.h"

#include "tests/support/OptionsCase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace console;
namespace {

struct ShellCase {
    std::vector<std::string> args;
    // Empty: accepted.
    std::string error;
    std::vector<std::string> ports = {};
    std::string startFolder = {};
    bool help = false;
    bool version = false;
};

TEST(ShellOptions, CommandLine) {
    const ShellCase table[] = {
        {{"--port", "COM1=/dev/pts/3", "--port=COM2=/tmp/x", "--start-folder", "/tmp/start",
          "--version"},
         "",
         {"COM1=/dev/pts/3", "COM2=/tmp/x"},
         "/tmp/start",
         false,
         true},
        {{"-h"}, "", {}, "", true},
        {{"--help"}, "", {}, "", true},
        {{"--start-folder=/a b", "--start-folder", "/c"}, "", {}, "/c"},
        // A name is kept byte for byte, UTF-8 or not.
        {{"--start-folder", "/tmp/\xE9t\xE9 \xC3\xA9"}, "", {}, "/tmp/\xE9t\xE9 \xC3\xA9"},
        // The next argument is the value, whatever it looks like.
        {{"--port", "--start-folder"}, "", {"--start-folder"}},
        {{"--port", "COM1=/dev/ttyUSB0", "--"}, "", {"COM1=/dev/ttyUSB0"}},
        // Qt's own options are left to Qt.
        {{"-platform", "offscreen", "--port", "COM1=/x"}, "", {"COM1=/x"}},
        {{"-style=fusion", "-reverse", "--platform", "xcb", "-display", ":1", "-widgetcount"}, ""},
        {{"--port"}, "--port needs a value"},
        {{"--start-folder"}, "--start-folder needs a value"},
        {{"-platform"}, "-platform needs a value"},
        {{"COM1"}, "unknown argument \"COM1\""},
        {{"--bogus", "COM1"}, "unknown argument \"--bogus\""},
        {{"--port", "COM1=/x", "-q"}, "unknown argument \"-q\""},
        {{"--version=2"}, "unknown argument \"--version=2\""},
        {{"--", "--port", "COM1=/x"}, "unknown argument \"--port\""},
    };
    for (const ShellCase& c : table) {
        SCOPED_TRACE(ArgsLine(c.args));
        const auto o = ParsedOrRefused(ShellOptions::Parse, c.args, c.error);
        if (!o)
            continue;
        EXPECT_EQ(o->portMappings, c.ports);
        EXPECT_EQ(o->startFolder, c.startFolder);
        EXPECT_EQ(o->help, c.help);
        EXPECT_EQ(o->version, c.version);
    }
}

} // namespace
