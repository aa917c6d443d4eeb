/*
 * Runs command lines through ShellOptions::Parse and compares either the message of a refusal or
 * the fields of the result. The tables pass their arguments and expected error to ParsedOrRefused,
 * an empty error meaning acceptance, and go on to the fields only when options come back. Members
 * that a row leaves out keep the defaults of its struct, so an accepted row also checks that the
 * compared options it doesn't give stay unset. Parsing keeps file names as typed; AnchorPaths is a
 * separate, later step that ties the relative ones to a folder.
 */
#include "console/shell/ShellOptions.h"

#include "tests/support/OptionsCase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace console;
namespace {

// Rows are filled by position, so a new member belongs at the end with a default; placed earlier,
// it would shift the values of the rows below.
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
    // Both spellings, "--port X" and "--port=X", are covered. A repeated --port adds to the list
    // in the order given, while a repeated --start-folder replaces the value: "/a b" followed by
    // "/c" leaves "/c". After "--" nothing is an option any more, so there "--port" is refused as
    // an unknown command.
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
        {{"COM1"}, "unknown command \"COM1\""},
        {{"--bogus", "COM1"}, "unknown argument \"--bogus\""},
        {{"--port", "COM1=/x", "-q"}, "unknown argument \"-q\""},
        {{"--version=2"}, "unknown argument \"--version=2\""},
        {{"--", "--port", "COM1=/x"}, "unknown command \"--port\""},
        // What only a command takes.
        {{"--json"}, "--json does not go with the window"},
        {{"--seconds", "3"}, "--seconds does not go with the window"},
    };
    for (const ShellCase& c : table) {
        // Names the row's command line in a failure, since the checks below are the same code for
        // each row.
        SCOPED_TRACE(ArgsLine(c.args));
        const auto o = ParsedOrRefused(ShellOptions::Parse, c.args, c.error);
        // A refused row has no fields to compare; its message was the whole test.
        if (!o)
            continue;
        EXPECT_EQ(o->portMappings, c.ports);
        EXPECT_EQ(o->startFolder, c.startFolder);
        EXPECT_EQ(o->help, c.help);
        EXPECT_EQ(o->version, c.version);
    }
}

// The default kind only fills rows that expect an error, which never get as far as comparing it.
// An accepted row should name its kind, or it would be checked against Identify.
struct CommandCase {
    std::vector<std::string> args;
    // Empty: accepted.
    std::string error;
    HeadlessCommand::Kind kind = HeadlessCommand::Kind::Identify;
    std::string file = {};
    std::optional<double> seconds = {};
    std::string folder = {};
    bool clear = false;
    bool json = false;
};

TEST(ShellOptions, ReportTakesTheEngineTheFrameAndItsFileAnchoredWhereItWasTyped) {
    ShellOptions o = ShellOptions::Parse(
        {"report", "--engine", "AM6-1", "--frame", "ZDM-7", "--pdf", "out/s.pdf"});
    EXPECT_EQ(o.engine, "AM6-1");
    EXPECT_EQ(o.frame, "ZDM-7");
    // AnchorPaths changes the options in place: the relative out/s.pdf becomes
    // /home/station/out/s.pdf.
    o.AnchorPaths("/home/station");
    EXPECT_EQ(o.pdf, "/home/station/out/s.pdf");
}

TEST(ShellOptions, Commands) {
    using Kind = HeadlessCommand::Kind;
    // The rows cover three kinds of refusal: wrong words after a command, an option that belongs
    // to another command, and a value out of range. The seconds must be a whole token that reads
    // as a number above 0, so "0", "1s" and "nan" are all turned down. A file whose name begins
    // with dashes gets through only after "--".
    const CommandCase table[] = {
        {{"identify", "--port", "COM1=/dev/pts/3", "--json"},
         "",
         Kind::Identify,
         "",
         {},
         "",
         false,
         true},
        // The options may stand before the command's words as well.
        {{"--json", "diagnostics", "--clear"}, "", Kind::Diagnostics, "", {}, "", true, true},
        {{"eol", "read"}, "", Kind::EndOfLineRead},
        {{"eol", "--device=/d/CNS_X$01.DCN", "write", "fields.json"},
         "",
         Kind::EndOfLineWrite,
         "fields.json"},
        {{"live", "--seconds", "2.5"}, "", Kind::Live, "", 2.5},
        {{"record", "--seconds=10", "--folder", "/tmp/rec"},
         "",
         Kind::Record,
         "",
         10.0,
         "/tmp/rec"},
        {{"record"}, "", Kind::Record},
        // A file named like an option comes after "--".
        {{"eol", "write", "--", "--odd.json"}, "", Kind::EndOfLineWrite, "--odd.json"},
        {{"identify", "now"}, "identify takes no argument \"now\""},
        {{"eol"}, "eol wants read or write FILE"},
        {{"eol", "dump"}, "eol wants read or write FILE, not \"dump\""},
        {{"eol", "write"}, "eol write wants one FILE"},
        {{"eol", "read", "x"}, "eol read takes no argument \"x\""},
        {{"identify", "--clear"}, "--clear does not go with identify"},
        {{"diagnostics", "--seconds", "1"}, "--seconds does not go with diagnostics"},
        {{"live", "--folder", "/tmp"}, "--folder does not go with live"},
        {{"live", "--seconds", "0"}, "--seconds wants a number of seconds above 0, not \"0\""},
        {{"live", "--seconds", "1s"}, "--seconds wants a number of seconds above 0, not \"1s\""},
        {{"live", "--seconds", "nan"}, "--seconds wants a number of seconds above 0, not \"nan\""},
        {{"report", "--engine", "E1", "--frame", "F1", "--pdf", "s.pdf"}, "", Kind::Report},
        {{"report", "--pdf", "s.pdf"}, "report wants --engine N"},
        {{"report", "--engine", "E1"}, "report wants --pdf FILE"},
        {{"report", "--engine", "E1", "--pdf", "s.pdf", "--csv"}, "--csv does not go with report"},
        {{"report", "--engine", "E1", "--pdf", "s.pdf", "--device", "d.DCN"},
         "--device does not go with report"},
        {{"history", "--pdf", "s.pdf"}, "--pdf does not go with history"},
    };
    for (const CommandCase& c : table) {
        SCOPED_TRACE(ArgsLine(c.args));
        const auto o = ParsedOrRefused(ShellOptions::Parse, c.args, c.error);
        if (!o)
            continue;
        // Stops here when no command was set, because the next lines dereference it.
        ASSERT_TRUE(o->command);
        EXPECT_EQ(o->command->kind, c.kind);
        EXPECT_EQ(o->command->file, c.file);
        // Both sides are optionals: record without --seconds must yield no value at all, which
        // differs from a value of 0.
        EXPECT_EQ(o->seconds, c.seconds);
        EXPECT_EQ(o->folder, c.folder);
        EXPECT_EQ(o->clear, c.clear);
        EXPECT_EQ(o->json, c.json);
    }
}

TEST(ShellOptions, HistoryAndTheProductionStore) {
    const struct {
        std::vector<std::string> args;
        std::string error;
        std::string engine = {};
        std::string frame = {};
        std::string since = {};
        bool csv = false;
        std::string recordDb = {};
    } table[] = {
        {{"history"}, ""},
        {{"history", "--engine", "AM6-1", "--csv"}, "", "AM6-1", "", "", true},
        {{"history", "--frame=ZDM 7", "--json"}, "", "", "ZDM 7"},
        {{"history", "--since", "2026-12-01"}, "", "", "", "2026-12-01"},
        {{"history", "--since", "2026-12-01T08:00:00Z"}, "", "", "", "2026-12-01T08:00:00Z"},
        {{"history", "--record-db", "postgresql://eol@db/line"},
         "",
         "",
         "",
         "",
         false,
         "postgresql://eol@db/line"},
        // The window and every command take a store of their own.
        {{"--record-db", "/srv/p.sqlite"}, "", "", "", "", false, "/srv/p.sqlite"},
        {{"eol", "write", "f.json", "--record-db=/srv/p.sqlite"},
         "",
         "",
         "",
         "",
         false,
         "/srv/p.sqlite"},
        {{"history", "--since", "yesterday"},
         "--since wants a date YYYY-MM-DD or a time YYYY-MM-DDThh:mm:ssZ, not \"yesterday\""},
        {{"history", "--since", "2026-02-30"},
         "--since wants a date YYYY-MM-DD or a time YYYY-MM-DDThh:mm:ssZ, not \"2026-02-30\""},
        {{"history", "--engine", "1", "--since", "2026-12-01"},
         "history takes one of --engine, --frame and --since"},
        {{"history", "--csv", "--json"}, "history prints --json or --csv, not both"},
        {{"history", "--device", "x.DCN"}, "--device does not go with history"},
        {{"history", "--trace", "t.txt"}, "--trace does not go with history"},
        {{"identify", "--engine", "1"}, "--engine does not go with identify"},
        {{"--csv"}, "--csv does not go with the window"},
        {{"--record-db", "mysql://u:pw@h/d"},
         "a production store is a postgresql:// address or an SQLite file, not \"mysql://...\""},
        {{"--record-db", "postgresql://u@h/"},
         "a postgresql:// address names one database: "
         "postgresql://..."},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(ArgsLine(c.args));
        const auto o = ParsedOrRefused(ShellOptions::Parse, c.args, c.error);
        if (!o)
            continue;
        // The json switch isn't compared in this table, so the row with --json only shows that
        // history accepts it; the Commands test checks its value.
        EXPECT_EQ(o->engine, c.engine);
        EXPECT_EQ(o->frame, c.frame);
        EXPECT_EQ(o->since, c.since);
        EXPECT_EQ(o->csv, c.csv);
        EXPECT_EQ(o->recordDb, c.recordDb);
    }
}

TEST(ShellOptions, ViewOpensARecordingInTheWindowToolkit) {
    // With view, --csv takes a value, the output name, and may stand before or after the
    // recording: in "--csv out.csv a.tut" the first name is the output and the second the
    // recording. At the end of the line it therefore lacks its value and is refused, although
    // history accepts it there.
    const struct {
        std::vector<std::string> args;
        std::string error;
        std::string view = {};
        std::string csv = {};
    } table[] = {
        {{"view", "DatiCons/_Data05032024140709.tut"}, "", "DatiCons/_Data05032024140709.tut"},
        {{"view", "a.tut", "--csv", "out.csv"}, "", "a.tut", "out.csv"},
        {{"view", "--csv=run", "a.med"}, "", "a.med", "run"},
        {{"view", "--csv", "out.csv", "a.tut"}, "", "a.tut", "out.csv"},
        {{"view", "a.tut", "--csv"}, "--csv needs a value"},
        {{"view", "a.tut", "--csv", "out.csv", "--engine", "5"}, "--engine does not go with view"},
        {{"--port", "COM1=/x", "view", "--", "--odd.med"}, "", "--odd.med"},
        {{"view"}, "view wants one FILE"},
        {{"view", "a.tut", "b.tut"}, "view wants one FILE"},
        {{"view", "a.tut", "--json"}, "--json does not go with view"},
        {{"view", "a.tut", "--seconds", "3"}, "--seconds does not go with view"},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(ArgsLine(c.args));
        const auto o = ParsedOrRefused(ShellOptions::Parse, c.args, c.error);
        if (!o)
            continue;
        EXPECT_EQ(o->view, c.view);
        EXPECT_EQ(o->viewCsv, c.csv);
        // A recording to view is held in its own field and sets no headless command, so code that
        // tests command alone can't tell view from the plain window.
        EXPECT_FALSE(o->command);
    }
    // With no arguments the field is empty, which is how a start without a recording is told
    // apart.
    EXPECT_TRUE(ShellOptions::Parse({}).view.empty());
    EXPECT_NE(ShellOptions::Help().find("view FILE [--csv OUT]"), std::string::npos);
    // history's --csv stays a switch.
    const ShellOptions history = ShellOptions::Parse({"history", "--csv", "--engine", "5"});
    // Here --engine follows --csv directly. Had --csv taken a value, it would have swallowed
    // "--engine" and left "5" as a stray word.
    EXPECT_TRUE(history.csv);
    EXPECT_EQ(history.engine, "5");
    EXPECT_TRUE(history.viewCsv.empty());
}

TEST(ShellOptions, TheUsersFolderForTheWindowAndEveryCommandButView) {
    // The switch takes no value, so "--user-folder=yes" is refused as a whole. Giving it together
    // with --start-folder is no error at this stage: the parser records both and leaves the choice
    // to the program's start.
    const struct {
        std::vector<std::string> args;
        std::string error;
        bool userFolder = false;
        std::string startFolder = {};
    } table[] = {
        {{}, ""},
        {{"--user-folder"}, "", true},
        {{"identify", "--user-folder", "--json"}, "", true},
        {{"--user-folder", "history"}, "", true},
        // Both given: the start folder wins when the program starts.
        {{"--user-folder", "--start-folder", "/srv/c"}, "", true, "/srv/c"},
        {{"view", "a.tut", "--user-folder"}, "--user-folder does not go with view"},
        {{"--user-folder=yes"}, "unknown argument \"--user-folder=yes\""},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(ArgsLine(c.args));
        const auto o = ParsedOrRefused(ShellOptions::Parse, c.args, c.error);
        if (!o)
            continue;
        EXPECT_EQ(o->userFolder, c.userFolder);
        EXPECT_EQ(o->startFolder, c.startFolder);
    }
    EXPECT_NE(ShellOptions::Help().find("--user-folder"), std::string::npos);
}

TEST(ShellOptions, FileNamesKeepTheirMeaningWhenTheProgramWorksElsewhere) {
    // The names cover the cases of anchoring: a command's file, relative options, one absolute
    // path and a store given as a file.
    ShellOptions o = ShellOptions::Parse({"eol", "write", "fields.json", "--device", "d/CNS.DCN",
                                          "--messages", "/usr/share/dravina/English.dvl", "--trace",
                                          "t.txt", "--record-db", "p.sqlite"});
    o.AnchorPaths("/home/w/bench");
    EXPECT_EQ(o.command->file, "/home/w/bench/fields.json");
    EXPECT_EQ(o.device, "/home/w/bench/d/CNS.DCN");
    // An absolute path already means the same from every folder, so it must come through
    // unchanged.
    EXPECT_EQ(o.messages, "/usr/share/dravina/English.dvl");
    EXPECT_EQ(o.trace, "/home/w/bench/t.txt");
    EXPECT_EQ(o.recordDb, "/home/w/bench/p.sqlite");

    ShellOptions record = ShellOptions::Parse(
        {"record", "--folder", "rec", "--record-db", "postgresql://eol@db/line"});
    record.AnchorPaths("/home/w");
    EXPECT_EQ(record.folder, "/home/w/rec");
    EXPECT_EQ(record.recordDb, "postgresql://eol@db/line");
    // Names not given stay empty: their defaults are the start folder's.
    EXPECT_TRUE(record.device.empty());
    EXPECT_TRUE(record.trace.empty());
}

TEST(ShellOptions, HelpNamesEveryCommandAndTheExitStatus) {
    const std::string help = ShellOptions::Help();
    // The words are searched as exact pieces of the help text, spacing and brackets included, so
    // rewording the help means changing them here too. A missing one is named in the failure, and
    // the loop goes on to the rest.
    for (const char* word :
         {"identify", "diagnostics [--clear]", "eol read", "eol write FILE", "live [--seconds N]",
          "record [--seconds N] [--folder DIR]", "--device FILE", "--messages FILE", "--json",
          "--trace FILE", "Exit status", "0 done", "1 the ECU", "2 a wrong"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
}

} // namespace
