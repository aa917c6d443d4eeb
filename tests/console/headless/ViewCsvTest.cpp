// dravina record against the stand-in ECU, the files copied the way people copy them, and
// dravina view FILE --csv OUT reading them back without a window.

#include "console/messages/MessageList.h"
#include "console/messages/MessageNumbers.h"
#include "console/shell/LoadMessages.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempFolder.h"
#include "tools/ecusim/ConsoleSim.h"
#include "tools/ecusim/DeviceStreamLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

using namespace console;
using namespace ecusim;

namespace {

namespace fs = std::filesystem;

// Runs the built program as a child process and judges it by its exit status, its error text and
// the files it leaves. ConsoleSim plays the ECU on a serial path handed over as COM1; record turns
// its frames into a recording, and view turns a recording into CSV, which is compared with the
// recording cell by cell and with the simulator's line log for timing. The other tests cover input
// that cannot be read and targets that are refused, and check that nothing was written there. Each
// recording needs the message and device files in the station folder and the simulator started
// before the program runs.
const std::string kDevice = "CNS_DEMO0001$01.DCN";

// Takes one carriage return off each line, so files with CRLF and with LF ends read alike. A
// newline at the end of the text adds no empty last line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// A separator at the very end adds no empty field: "1,5", tab, "2", tab gives two fields, as the
// recordings' closing tab needs. An empty field between two separators is kept.
std::vector<std::string> Fields(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::stringstream split(line);
    for (std::string field; std::getline(split, field, separator);)
        fields.push_back(field);
    return fields;
}

// The extension is given with its dot. With no match or several the test is marked failed but goes
// on, with an empty path or the first one found.
std::string OnlyFile(const std::string& folder, const std::string& extension) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == extension)
            found.push_back(entry.path().string());
    EXPECT_EQ(found.size(), 1u) << folder << " " << extension;
    return found.empty() ? std::string() : found.front();
}

// Seconds between the stream frames the stand-in sent, from its line log: "ms.us > 3A ...".
double SentFramePeriod(const std::string& log) {
    // Times are turned from milliseconds into seconds, the unit of the CSV's time column.
    std::vector<double> times;
    for (const std::string& line : Lines(ReadWholeFile(log))) {
        const std::vector<std::string> fields = Fields(line, ' ');
        // A frame of the stream, not a reply to a command: ':' and many digits.
        if (fields.size() > 20 && fields[1] == ">" && fields[2] == "3A")
            times.push_back(std::stod(fields[0]) / 1000);
    }
    EXPECT_GE(times.size(), 50u);
    // The mean over the whole run, so that jitter of single frames evens out: n times span n - 1
    // intervals, and 0.00, 0.02, 0.04 give 0.04 / 2 = 0.02. Fewer than two times have no interval
    // and give 0.
    return times.size() < 2
               ? 0
               : (times.back() - times.front()) / static_cast<double>(times.size() - 1);
}

// The folder is the program's working directory, so a relative name such as out.csv lands there.
// The display variables are named so that the program runs without them.
ProgramRun Dravina(const std::string& folder, std::vector<std::string> args) {
    args.insert(args.begin(), DRAVINA_PATH);
    return RunProgram(args, {folder, {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}});
}

// Expected texts are looked up in the same English.dvl that the stations get a copy of, so
// rewording a message there does not break these tests.
std::string English(int n) {
    MessageList list;
    LoadConsoleMessages(std::string(DRAVINA_DATA_DIR) + "/English.dvl", list);
    return list.At(n);
}

TEST(ViewCsv, RecordingsOfTheProgramsKeepTheirPeriodAndDecimalsWhateverTheFilesTimes) {
    // Two intervals, so that a period fixed in the program could not pass both times. Three
    // seconds are nominally 150 frames at 20 ms and 300 at 10 ms, well above the 50 asked for
    // below.
    for (const int intervalMs : {20, 10}) {
        SCOPED_TRACE(std::to_string(intervalMs) + " ms");
        TempFolder station;
        for (const char* file : {"English.dvl", kDevice.c_str()})
            fs::copy_file(std::string(DRAVINA_DATA_DIR) + "/" + file, station / file);
        ConsoleOptions options;
        options.consoleCode = "DEMO0001";
        options.codesGiven = true;
        options.frameIntervalMs = intervalMs;
        options.logPath = station / "line.log";
        // The simulator reads its frame layout from the very device file the program will find in
        // the station.
        ConsoleSim sim(options, DeviceStreamLayout::Read(station / kDevice));
        sim.Start();
        const ProgramRun record =
            Dravina(station.Path(), {"record", "--seconds", "3", "--folder", station / "rec",
                                     "--port", "COM1=" + sim.SlavePath()});
        ASSERT_EQ(record.status, 0) << record.err;
        const std::string tut = OnlyFile(station / "rec", ".tut");
        // Drops the four characters of ".tut"; the files of one recording share the rest of the
        // path.
        const std::string stem = tut.substr(0, tut.size() - 4);

        // Copied without -p into another folder, then dated years back.
        TempFolder copies;
        for (const char* ext : {".tut", ".med", ".idx"})
            ASSERT_EQ(std::system(("cp '" + stem + ext + "' '" + copies.Path() + "/'").c_str()), 0);
        // All copies get one and the same time, so a period worked out from file times could not
        // come near the real one.
        ASSERT_EQ(std::system(("touch -d '2001-02-03 04:05:06' '" + copies.Path() + "'/*").c_str()),
                  0);
        const std::string copy = copies / fs::path(tut).filename().string();
        const ProgramRun view = Dravina(copies.Path(), {"view", copy, "--csv", "out.csv"});
        ASSERT_EQ(view.status, 0) << view.err;
        EXPECT_EQ(view.err, "");

        const std::vector<std::string> csv = Lines(ReadWholeFile(copies / "out.csv"));
        const std::vector<std::string> lines = Lines(ReadWholeFile(tut));
        ASSERT_GE(lines.size(), 50u);
        // One CSV line for each line of the recording, the header included.
        ASSERT_EQ(csv.size(), lines.size());
        const std::vector<std::string> header = Fields(csv[0], ',');
        EXPECT_EQ(header[0], English(Msg::TrendTimeAxis));
        for (std::size_t r = 1; r < csv.size(); ++r) {
            const std::vector<std::string> fields = Fields(csv[r], ',');
            // The recording separates its values with tabs and writes decimal commas; the CSV has
            // commas between fields and points in numbers.
            std::vector<std::string> values = Fields(lines[r], '\t');
            // The CSV puts the time in front of the recorded values, hence one field more, and c +
            // 1 below.
            ASSERT_EQ(fields.size(), values.size() + 1) << r;
            // A point and three decimals: "0.020" has 5 characters with the point at index 1, and
            // 5 - 1 = 4.
            EXPECT_EQ(fields[0].size() - fields[0].find('.'), 4u) << fields[0];
            for (std::size_t c = 0; c < values.size(); ++c) {
                // Only the decimal sign may differ: "1,50" has to come out as "1.50", not as
                // "1.5".
                std::replace(values[c].begin(), values[c].end(), ',', '.');
                EXPECT_EQ(fields[c + 1], values[c]) << r << " " << c;
            }
        }
        // Within 2 % of the period the stand-in's own log shows between its stream frames.
        const double last = std::stod(Fields(csv.back(), ',')[0]);
        // Minus the header, and minus one because n rows span n - 1 intervals, counting the first
        // row as time 0: 151 lines with a last time of 2.980 give 2.980 / 149 = 0.02.
        const double period = last / static_cast<double>(csv.size() - 2);
        const double sent = SentFramePeriod(station / "line.log");
        EXPECT_NEAR(period, sent, sent * 0.02) << last;
    }
}

TEST(ViewCsv, WhatCannotBeReadOrWrittenIsToldWithItsStatus) {
    TempFolder folder;
    // Stands alone, with no .med or .idx beside it, and has the closing tab, CRLF ends and decimal
    // comma of a recording.
    WriteWholeFile(folder / "good.tut", "a\tb\t\r\n1,5\t2\r\n");
    std::string wide;
    for (int c = 0; c < 600; ++c)
        wide += "q\t";
    WriteWholeFile(folder / "wide.tut", wide + "\r\n");
    WriteWholeFile(folder / "secret", "keep");
    // Were the link followed on writing, the text "keep" in its target would be lost.
    fs::create_symlink(folder / "secret", folder / "planted.csv");
    // Status 2 goes with a recording that cannot be read or an incomplete command line, status 1
    // with a CSV that cannot be written.
    const struct {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string error;
    } table[] = {
        {"missing recording",
         {"view", folder / "gone.tut", "--csv", "out.csv"},
         2,
         English(Msg::RecordingCannotRead) + folder / "gone.tut" + ": No such file or directory"},
        {"too many columns",
         {"view", folder / "wide.tut", "--csv", "out.csv"},
         2,
         "wide.tut, " + English(Msg::RecordingLine) +
             " 1: " + English(Msg::RecordingTooManyColumns)},
        {"a folder that is not there",
         {"view", folder / "good.tut", "--csv", folder / "no/out.csv"},
         1,
         English(Msg::CannotWriteFile) + folder / "no/out.csv" + ": No such file or directory"},
        {"a planted link",
         {"view", folder / "good.tut", "--csv", folder / "planted.csv"},
         1,
         English(Msg::CannotWriteFile) + folder / "planted.csv" +
             ": a symbolic link, not followed"},
        {"no file to write", {"view", folder / "good.tut", "--csv"}, 2, ""},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        const ProgramRun run = Dravina(folder.Path(), row.args);
        EXPECT_EQ(run.status, row.status) << run.err;
        // The row without an error text checks the status alone; for the others the whole error
        // output has to match, so an extra line fails too.
        if (!row.error.empty()) {
            EXPECT_EQ(run.err, "dravina: " + row.error + "\n");
        }
    }
    // Checked after all rows: the link's target is unchanged, the link itself was not replaced by
    // a plain file, and no failed run left an out.csv in the working directory.
    EXPECT_EQ(ReadWholeFile(folder / "secret"), "keep");
    EXPECT_TRUE(fs::is_symlink(folder / "planted.csv"));
    EXPECT_FALSE(fs::exists(folder / "out.csv"));
    // The file named is written as named, with the times of a recording without a period.
    const ProgramRun run = Dravina(folder.Path(), {"view", "good.tut", "--csv", "plain"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The first column counts frames from 0 in place of seconds, and the closing tab of the
    // recording makes no third column.
    EXPECT_EQ(ReadWholeFile(folder / "plain"), English(Msg::FrameAxis) + ",a,b\r\n0,1.5,2\r\n");
}

// A DatiCons planted as a link: record refuses it by its name and writes nothing through it.
TEST(ViewCsv, RecordRefusesADataFolderThatIsALinkNamingIt) {
    TempFolder station;
    for (const char* file : {"English.dvl", kDevice.c_str()})
        fs::copy_file(std::string(DRAVINA_DATA_DIR) + "/" + file, station / file);
    fs::create_directory(station / "elsewhere");
    // The target is an empty folder inside the station, so a single file written through the link
    // would show in the last check.
    fs::create_directory_symlink(station / "elsewhere", station / "DatiCons");
    ConsoleOptions options;
    options.consoleCode = "DEMO0001";
    options.codesGiven = true;
    ConsoleSim sim(options, DeviceStreamLayout::Read(station / kDevice));
    sim.Start();
    // Without --folder the recording goes to DatiCons in the working directory, which here is the
    // link.
    const ProgramRun run =
        Dravina(station.Path(), {"record", "--seconds", "1", "--port", "COM1=" + sim.SlavePath()});
    EXPECT_EQ(run.status, 2) << run.err;
    // Only the station's path is resolved, as the message shows it; resolving DatiCons as well
    // would give the link's target instead of its name.
    const std::string folder = fs::canonical(station.Path()).string() + "/DatiCons";
    EXPECT_NE(run.err.find(English(Msg::RecordingStopped) + folder +
                           ": the data folder is a symbolic link, refused"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(fs::is_empty(station / "elsewhere"));
}

// As the user nobody, in a start folder of its own, a DatiCons that root made: record refuses
// it by its name (another user's folder could send the recording where its owner chose).
TEST(ViewCsv, RecordAsNobodyRefusesADataFolderOfAnotherUser) {
    // Only root can own the folder and then start the program as a different user.
    if (!RunningAsRoot())
        GTEST_SKIP() << "running as nobody with a folder of root's needs root";
    TempFolder station;
    // Opened to everyone so that nobody can enter and write here; DatiCons must be the only
    // obstacle.
    fs::permissions(station.Path(), fs::perms::all);
    for (const char* file : {"English.dvl", kDevice.c_str()})
        fs::copy_file(std::string(DRAVINA_DATA_DIR) + "/" + file, station / file);
    fs::create_directory(station / "DatiCons");
    // Set outright, so the result does not depend on the umask: others may read and enter the
    // folder but not write to it.
    fs::permissions(station / "DatiCons", fs::perms(0755));
    fs::create_directory(station / "user");
    fs::permissions(station / "user", fs::perms::all);
    if (const std::string why = NobodyCannotReadSanitizerFiles(); !why.empty())
        GTEST_SKIP() << why;
    // If nobody cannot read the program where it was built, a copy in the open station folder is
    // run instead.
    std::string program = DRAVINA_PATH;
    if (!NobodyCannotRead({program}).empty()) {
        fs::copy_file(program, station / "dravina");
        program = station / "dravina";
    }
    ConsoleOptions options;
    options.consoleCode = "DEMO0001";
    options.codesGiven = true;
    ConsoleSim sim(options, DeviceStreamLayout::Read(station / kDevice));
    sim.Start();
    // The line is the stand-in's, open to the test's other user.
    fs::permissions(sim.SlavePath(), fs::perms(0666));
    const std::string err = station / "record.err";
    // The shell, still root, changes folder and opens the error file; setpriv then switches user
    // and group and drops root's extra groups. The XDG folders point to one that nobody can write
    // to, in place of root's home.
    const std::string command =
        "cd " + station.Path() + " && setpriv --reuid=nobody --regid=nogroup --clear-groups -- " +
        "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_DATA_HOME=" + station / "user" +
        " XDG_CONFIG_HOME=" + station / "user" + " " + program +
        " record --seconds 1 --port COM1=" + sim.SlavePath() + " >/dev/null 2>" + err;
    // std::system gives a wait status, not the exit code, so it has to be taken apart before
    // comparing with 2.
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status << ReadWholeFile(err);
    const std::string folder = fs::canonical(station.Path()).string() + "/DatiCons";
    EXPECT_NE(ReadWholeFile(err).find(English(Msg::RecordingStopped) + folder +
                                      ": the data folder belongs to another user, refused"),
              std::string::npos)
        << ReadWholeFile(err);
    EXPECT_TRUE(fs::is_empty(station / "DatiCons"));
}

} // namespace
