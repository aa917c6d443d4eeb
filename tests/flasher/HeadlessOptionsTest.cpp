/*
 * Holds HeadlessOptions::Parse to two tables of command lines, one for the general options and one
 * for the ECU's numbers. A row gives the arguments, the refusal expected for them, or an empty
 * text and the values the parsed options must have. ParsedOrRefused takes the parser, the
 * arguments and that expected text; the loops compare fields only when it returns options. Rows
 * share no state, so their order does not matter.
 */
#include "flasher/HeadlessOptions.h"

#include "tests/support/OptionsCase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace flasher;
namespace {

// Rows fill this by position, so a row stops at the last field that differs from its default. A
// new field belongs at the end: put in the middle, it would shift the values of the longer rows.
struct HeadlessCase {
    std::vector<std::string> args;
    // Empty: accepted.
    std::string error;
    // From here on the defaults are what the parser must yield when the option is absent, so a
    // short row checks those as well.
    std::string downloadFile = {};
    // The rows tie names to codes: H83048 is 0, SH7044 is 3 and SH7044F is 4. Without --cpu the
    // code must be 1.
    int cpuCode = 1;
    std::string portName = "COM1";
    // The whole NAME=PATH texts, in the order of the command line; a repeated --port adds one and
    // replaces nothing.
    std::vector<std::string> ports = {};
    bool help = false;
    bool version = false;
    bool quiet = false;
    std::string trace = {};
    std::string recordDb = {};
    std::string checkFile = {};
};

TEST(HeadlessOptions, CommandLine) {
    const HeadlessCase table[] = {
        {{}, ""},
        {{"--download", "p.kpg", "--cpu", "SH7044F", "--com", "COM2", "--port", "COM2=/dev/x"},
         "",
         "p.kpg",
         4,
         "COM2",
         {"COM2=/dev/x"}},
        {{"--download=p.kpg", "--cpu=H83048", "--com=COM9", "--port=COM1=/a", "--port", "COM9=/b"},
         "",
         "p.kpg",
         0,
         "COM9",
         {"COM1=/a", "COM9=/b"}},
        {{"-h"}, "", "", 1, "COM1", {}, true},
        {{"--help", "--version"}, "", "", 1, "COM1", {}, true, true},
        {{"--port", "COM1=/x", "--"}, "", "", 1, "COM1", {"COM1=/x"}},
        {{"--quiet", "--download", "p.kpg"}, "", "p.kpg", 1, "COM1", {}, false, false, true},
        {{"--quiet=yes"}, "unknown argument --quiet=yes"},
        // Qt's own options are left to Qt.
        {{"-platform", "offscreen", "-style", "fusion", "--port", "COM1=/x"},
         "",
         "",
         1,
         "COM1",
         {"COM1=/x"}},
        {{"--download", "p.kpg", "--trace", "t.txt"},
         "",
         "p.kpg",
         1,
         "COM1",
         {},
         false,
         false,
         false,
         "t.txt"},
        // The window is traced too.
        {{"--trace=/tmp/t.txt", "--port", "COM1=/x"},
         "",
         "",
         1,
         "COM1",
         {"COM1=/x"},
         false,
         false,
         false,
         "/tmp/t.txt"},
        {{"--download", "p.kpg", "--trace"}, "--trace needs a value"},
        {{"--cpu", "Z80"}, "unknown CPU Z80"},
        {{"--com", "COM0"}, "--com wants COMn, not \"COM0\""},
        {{"--com=ttyS0"}, "--com wants COMn, not \"ttyS0\""},
        {{"--download"}, "--download needs a value"},
        {{"--download", "p.kpg", "--com"}, "--com needs a value"},
        {{"p.kpg"}, "unknown argument p.kpg"},
        {{"--downlaod", "p.kpg"}, "unknown argument --downlaod"},
        {{"--help=yes"}, "unknown argument --help=yes"},
        {{"--download", "p.kpg", "--record-db", "postgresql://eol@db/line"},
         "",
         "p.kpg",
         1,
         "COM1",
         {},
         false,
         false,
         false,
         "",
         "postgresql://eol@db/line"},
        {{"--record-db=/srv/p.sqlite"},
         "",
         "",
         1,
         "COM1",
         {},
         false,
         false,
         false,
         "",
         "/srv/p.sqlite"},
        {{"--record-db", "postgres://u:pw@h"},
         "a postgresql:// address names one database: postgres://..."},
        {{"--", "--download", "p.kpg"}, "unknown argument --download"},
        {{"--check", "p.kpg", "--cpu", "SH7044"},
         "",
         "",
         3,
         "COM1",
         {},
         false,
         false,
         false,
         "",
         "",
         "p.kpg"},
        {{"--check=p.kpg"}, "", "", 1, "COM1", {}, false, false, false, "", "", "p.kpg"},
        {{"--check"}, "--check needs a value"},
        {{"--check", "a.kpg", "--download", "b.kpg"}, "--check and --download exclude each other"},
    };
    for (const HeadlessCase& c : table) {
        // Names the row by its arguments in a failure, since the checks are the same lines for
        // every row.
        SCOPED_TRACE(ArgsLine(c.args));
        const auto o = ParsedOrRefused(HeadlessOptions::Parse, c.args, c.error);
        // A refused row has no options to compare.
        if (!o)
            continue;
        EXPECT_EQ(o->downloadFile, c.downloadFile);
        EXPECT_EQ(o->cpuCode, c.cpuCode);
        EXPECT_EQ(o->portName, c.portName);
        EXPECT_EQ(o->portMappings, c.ports);
        EXPECT_EQ(o->help, c.help);
        EXPECT_EQ(o->version, c.version);
        EXPECT_EQ(o->quiet, c.quiet);
        EXPECT_EQ(o->tracePath, c.trace);
        EXPECT_EQ(o->recordDb, c.recordDb);
        EXPECT_EQ(o->checkFile, c.checkFile);
    }
}

// The numbers a station gives for the ECU it flashes, held to the end-of-line block's rule: at
// most 20 bytes of printable text.
TEST(HeadlessOptions, TheEcusNumbersTakeWhatTheEndOfLineBlockHolds) {
    // The frame comes before the engine, so a row about the engine alone has to spell out an empty
    // frame.
    struct Case {
        std::vector<std::string> args;
        std::string error;
        std::string frame = {};
        std::string engine = {};
    };
    // Exactly at the limit: these 20 bytes are accepted, and the row that appends "8" makes 21 and
    // is refused.
    const std::string twenty(20, '7');
    // The limit shows in the accented rows: nine letters of two bytes and "AB" are 18 + 2 = 20
    // bytes and pass, while ten and "A" are 21 and are refused, though only 11 characters. The
    // bytes C2 85 are U+0085 in UTF-8, a control character above the ASCII range, so a test of
    // single bytes below 0x20 would not catch it.
    const Case table[] = {
        {{"--download", "p.kpg", "--engine", "AM6-900001", "--frame", "ZDM-77"},
         "",
         "ZDM-77",
         "AM6-900001"},
        {{"--engine=" + twenty}, "", "", twenty},
        // Bytes, not characters: nine two-byte letters and two more bytes.
        {{"--frame", "\u00e8\u00e8\u00e8\u00e8\u00e8\u00e8\u00e8\u00e8\u00e8AB"},
         "",
         "\u00e8\u00e8\u00e8\u00e8\u00e8\u00e8\u00e8\u00e8\u00e8AB"},
        {{"--engine", twenty + "8"}, "--engine wants a text of at most 20 bytes"},
        {{"--frame", "\u00e8\u00e8\u00e8\u00e8\u00e8\u00e8\u00e8\u00e8\u00e8\u00e8A"},
         "--frame wants a text of at most 20 bytes"},
        {{"--engine", "AM6\t900001"}, "--engine wants printable text, without control characters"},
        {{"--frame=ZDM\x1b[2J"}, "--frame wants printable text, without control characters"},
        {{"--engine", "AM6\xC2\x85"}, "--engine wants printable text, without control characters"},
        {{"--engine"}, "--engine needs a value"},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(ArgsLine(c.args));
        const auto o = ParsedOrRefused(HeadlessOptions::Parse, c.args, c.error);
        if (!o)
            continue;
        // Both fields are compared in each accepted row, so a number stored in the wrong one shows
        // up.
        EXPECT_EQ(o->ecu.frame, c.frame);
        EXPECT_EQ(o->ecu.engine, c.engine);
    }
}

} // namespace
