/*
 * Runs the real fessolt program against a simulated ECU in another process and checks what a user
 * or a station would see: exit status, both output streams, the trace and the flash left behind. A
 * test typically makes an image, starts ecusim, hands the pseudo-terminal it reports to fessolt as
 * a COM port, and stops ecusim before comparing its flash file with the expected bytes. Fessolt
 * goes through the shell with its output in files, while FessoltOn gives it a pipe or a terminal,
 * because progress is shown differently on each. Files live in a folder of the test's own.
 */
#include "flasher/HeadlessCheck.h"
#include "flasher/kernels/Kernels.h"
#include "tests/flasher/GeneratedImage.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TraceLines.h"

#include <Version.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

// ecusim as its own process, fed through a pipe on its standard input: closing the pipe ends it.
class EcusimProcess {
public:
    // Waits for ecusim's first line, so the device exists before fessolt is pointed at it. "ready
    // /dev/pts/5" gives "/dev/pts/5"; another first line leaves the path empty.
    explicit EcusimProcess(std::vector<std::string> args) : process_(WithProgram(std::move(args))) {
        const std::string ready = process_.Line();
        if (ready.rfind("ready ", 0) == 0)
            slave_ = ready.substr(6);
    }

    // Empty when ecusim did not get ready; tests check this before they use it as a port.
    const std::string& Slave() const { return slave_; }
    // Ends it by closing its input; its exit status.
    int Stop() { return process_.Wait(); }

private:
    static std::vector<std::string> WithProgram(std::vector<std::string> args) {
        args.insert(args.begin(), ECUSIM_PATH);
        return args;
    }

    ChildProcess process_;
    std::string slave_;
};

// A status of -1 stands for a run that did not start or did not exit normally, so it matches none
// of the exit codes the tests expect.
struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
};

// `environment`: what env(1) changes for it, such as "-u DISPLAY".
ProgramRun Fessolt(const TempFolder& folder, const std::string& arguments,
                   const std::string& environment = "") {
    const std::string out = folder / "fessolt.out", err = folder / "fessolt.err";
    // The shell splits `arguments` and `environment` into words, so callers write several options
    // in one text and must keep spaces and shell characters out of the paths.
    const std::string command = (environment.empty() ? "" : "env " + environment + " ") +
                                std::string(FESSOLT_PATH) + " " + arguments + " >" + out + " 2>" +
                                err;
    ProgramRun run;
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not the exit code: an exit with 3 has to be unpacked
    // before it can be compared with 3.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadWholeFile(out);
    run.err = ReadWholeFile(err);
    return run;
}

// fessolt with its standard output (and, on a terminal, its standard error too) on a pipe or
// on a pseudo-terminal, read to its end.
ProgramRun FessoltOn(bool terminal, const std::vector<std::string>& arguments,
                     const std::string& errPath) {
    // Returned as it is, with status -1, when the pipe or the terminal cannot be set up.
    ProgramRun run;
    int reader = -1, writer = -1;
    if (terminal) {
        reader = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (reader < 0 || ::grantpt(reader) != 0 || ::unlockpt(reader) != 0)
            return run;
        // O_NOCTTY keeps this terminal from becoming the controlling terminal of the test process.
        writer = ::open(::ptsname(reader), O_RDWR | O_NOCTTY);
        // The bytes as written: no "\n" to "\r\n" on the way.
        termios mode{};
        ::tcgetattr(writer, &mode);
        mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        ::tcsetattr(writer, TCSANOW, &mode);
    } else {
        int ends[2];
        if (::pipe(ends) != 0)
            return run;
        reader = ends[0];
        writer = ends[1];
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(writer, STDOUT_FILENO);
        // On a terminal both streams share one descriptor, so their order on the screen can be
        // checked. With a pipe, errors go to a file and stay apart from the output.
        const int err =
            terminal ? writer : ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(err, STDERR_FILENO);
        std::vector<std::string> argv = arguments;
        argv.insert(argv.begin(), FESSOLT_PATH);
        // These pointers lead into the strings of `argv`, which must not change after this. execv
        // wants the list closed by a null pointer.
        std::vector<char*> args;
        for (auto& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(writer);
    // The parent has closed its own writing end by now; with it open, the read below would never
    // see the end of the output.
    char chunk[4096];
    // Reads to the end before waiting for the child. Waiting first could hang both: a child whose
    // output fills the buffer blocks in its write and never exits.
    for (;;) {
        const ssize_t got = ::read(reader, chunk, sizeof chunk);
        if (got > 0)
            run.out.append(chunk, static_cast<std::size_t>(got));
        else if (got < 0 && errno == EINTR)
            continue;
        else
            break; // end of the pipe, or EIO once the terminal's last writer is gone
    }
    ::close(reader);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // On a terminal `err` stays empty, and error texts are found in `out`.
    if (!terminal)
        run.err = ReadWholeFile(errPath);
    return run;
}

// A 4 KiB image whose blocks the paced wire takes a second or two to program.
class PacedProgress : public ::testing::Test {
protected:
    // The range holds 0x1000 / 32 = 128 blocks. MakeGeneratedImage blanks 0x400 to 0x47F, which is
    // 4 of them, so 124 are left to program.
    void SetUp() override {
        image = MakeGeneratedImage(folder.Path(), {{0x0, 0x1000}});
        ASSERT_FALSE(image.kpgPath.empty()) << "srec_cat failed";
    }

    // Runs one download against a paced ecusim, with `faults` appended to its fixed arguments.
    // When ecusim does not get ready, the default run comes back and its status of -1 fails the
    // caller's check.
    ProgramRun Download(bool terminal, std::vector<std::string> faults) {
        faults.insert(faults.begin(),
                      {"flash", "--baud-pace", "--flash-out", folder / "flash.bin"});
        EcusimProcess ecu(faults);
        if (ecu.Slave().empty())
            return {};
        ProgramRun run =
            FessoltOn(terminal, {"--download", image.kpgPath, "--port", "COM1=" + ecu.Slave()},
                      folder / "fessolt.err");
        // Ends ecusim before returning, so that a caller reads flash.bin only after its writer has
        // gone.
        ecu.Stop();
        return run;
    }

    std::string Count() const { return std::to_string(image.nonBlankBlocks); }

    // Google Test builds a new fixture for each test, so neither the folder nor the image carries
    // over between them.
    TempFolder folder;
    GeneratedImage image;
};

struct ProgressLine {
    int done = 0;
    int count = 0;
    int percent = 0;
    // -1 when the line gives no time left, as it does before the first block is done.
    int secondsLeft = -1;
};

// The whole text has to fit the form; otherwise the result is false and `line` keeps its old
// values.
bool ReadProgress(const std::string& text, ProgressLine& line) {
    // Group 4 is the optional tail and group 5 its seconds. "Blocks 64/128 (50 %), time left 24 s"
    // gives 64, 128, 50 and 24; without the tail group 5 is unmatched and the seconds become -1.
    static const std::regex form(R"(Blocks (\d+)/(\d+) \((\d+) %\)(, time left (\d+) s)?)");
    std::smatch m;
    if (!std::regex_match(text, m, form))
        return false;
    line = {std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), m[5].matched ? std::stoi(m[5]) : -1};
    return true;
}

// A line end closes a line and opens none: "a\nb\n" gives two lines, "a\nb" gives the same two,
// and an empty text gives none. The last element is thus the last line printed, which the summary
// check relies on.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1)
        lines.push_back(text.substr(from, end - from));
    if (from < text.size())
        lines.push_back(text.substr(from));
    return lines;
}

TEST_F(PacedProgress, OnAPipeALineEveryFivePercent) {
    const ProgramRun run = Download(false, {});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> lines = SplitLines(run.out);
    auto at = std::find(lines.begin(), lines.end(), "Programming...");
    ASSERT_NE(at, lines.end()) << run.out;
    std::vector<ProgressLine> progress;
    // Collects the unbroken run of progress lines and stops at the first other line, which must be
    // the closing message. A message in between would therefore fail the check after the loop.
    for (++at; at != lines.end() && at->rfind("Blocks ", 0) == 0; ++at) {
        ProgressLine line;
        ASSERT_TRUE(ReadProgress(*at, line)) << *at;
        progress.push_back(line);
    }
    ASSERT_NE(at, lines.end());
    EXPECT_EQ(*at, "DownLoading Programma terminato");
    // The last word, then the summary of what was programmed.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "DownLoad Completato con successo!!!");
    EXPECT_TRUE(std::regex_match(
        lines.back(), std::regex("Programmed " + Count() +
                                 " blocks in [0-9]+\\.[0-9] s, image CRC-32 [0-9A-F]{8}")))
        << lines.back();

    // Fewer than 20 blocks to a step: every step of 5 % has its line, from 5 % to 100 %.
    ASSERT_EQ(progress.size(), 20u) << run.out;
    // Percentages round down, so each line must come at the first block to reach its step. With
    // 124 blocks, block 6 is 600 / 124 = 4 % and block 7 is 700 / 124 = 5 %; block 8 is already 6
    // %, so the first line can only be block 7.
    for (std::size_t i = 0; i < progress.size(); ++i) {
        SCOPED_TRACE(i);
        const ProgressLine& p = progress[i];
        EXPECT_EQ(p.count, image.nonBlankBlocks);
        EXPECT_EQ(p.percent, 5 * static_cast<int>(i + 1));
        EXPECT_EQ(p.percent, 100 * p.done / p.count);
        if (i > 0) {
            EXPECT_GT(p.done, progress[i - 1].done);
        }
        // The blocks left still take their wire time.
        if (i + 1 < progress.size()) {
            EXPECT_GE(p.secondsLeft, 1);
        }
    }
    EXPECT_EQ(progress.back().done, image.nonBlankBlocks);
    EXPECT_EQ(progress.back().secondsLeft, 0);
    EXPECT_EQ(ReadWholeFile(folder / "flash.bin"),
              std::string(image.expected.begin(), image.expected.end()));
}

// The updates of the one progress line: "\r" TEXT "\033[K" each, with no line end between.
std::vector<ProgressLine> Rewrites(const std::string& run) {
    // Gathers updates from the start of `run` and stops quietly at the first text that is not one.
    // Callers compare the number of updates afterwards, so a malformed one shows up as a missing
    // count.
    std::vector<ProgressLine> rewrites;
    std::size_t from = 0;
    while (from < run.size() && run[from] == '\r') {
        const std::size_t end = run.find("\033[K", from);
        if (end == std::string::npos)
            break;
        ProgressLine line;
        if (!ReadProgress(run.substr(from + 1, end - from - 1), line))
            break;
        rewrites.push_back(line);
        // Steps over the three bytes of "\033[K"; the next update must begin right there with its
        // "\r".
        from = end + 3;
    }
    return rewrites;
}

TEST_F(PacedProgress, OnATerminalOneLineRewrittenInPlace) {
    // A block report in the middle comes over the line, which comes back below it.
    const ProgramRun run = Download(true, {"--report", "200=3"});
    ASSERT_EQ(run.status, 0) << run.out;
    const std::string start = "Programming...\n";
    const std::size_t at = run.out.find(start);
    ASSERT_NE(at, std::string::npos) << run.out;
    const std::string rest = run.out.substr(at + start.size());

    // The report returns to the line's start, overwrites the progress, erases what is left of it
    // and only then ends the line. Without the erase, the tail of the longer progress text would
    // stay visible.
    const std::string report = "\rBAdrr: 000200 : 3\033[K\n";
    const std::size_t reportAt = rest.find(report);
    ASSERT_NE(reportAt, std::string::npos) << rest;
    const std::vector<ProgressLine> before = Rewrites(rest.substr(0, reportAt));
    const std::string afterReport = rest.substr(reportAt + report.size());
    // The line is back at once as it stood; the rewrites go on from there.
    const std::size_t shownAgain = afterReport.find("\r");
    // The line shown again has no "\r" before it, since the report's line end already left the
    // cursor on a fresh line. The first "\r" is therefore the start of the next update, and the
    // text before it is the repeated line.
    ASSERT_NE(shownAgain, std::string::npos);
    ProgressLine again;
    ASSERT_TRUE(ReadProgress(afterReport.substr(0, shownAgain), again)) << afterReport;
    const std::vector<ProgressLine> after = Rewrites(afterReport.substr(shownAgain));

    ASSERT_FALSE(before.empty());
    EXPECT_EQ(before.front().done, 0);
    EXPECT_EQ(before.front().secondsLeft, -1);
    EXPECT_EQ(again.done, before.back().done);
    // `again` is left out because it repeats the last update before the report; with it the count
    // below would be one off.
    std::vector<ProgressLine> all = before;
    all.insert(all.end(), after.begin(), after.end());
    // A terminal gets an update for every block, with no steps of 5 %: update i says i blocks are
    // done, starting at 0.
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(all[i].done, static_cast<int>(i));
        EXPECT_EQ(all[i].count, image.nonBlankBlocks);
        EXPECT_EQ(all[i].percent, 100 * all[i].done / all[i].count);
    }
    // One update more than there are blocks, for the line at 0: 124 blocks make 125 updates.
    ASSERT_EQ(all.size(), static_cast<std::size_t>(image.nonBlankBlocks + 1));
    EXPECT_EQ(all.back().secondsLeft, 0);
    // After the last rewrite the line ends, and the next one starts clean.
    const std::string last =
        "\rBlocks " + Count() + "/" + Count() + " (100 %), time left 0 s\033[K\n";
    EXPECT_NE(afterReport.find(last + "DownLoading Programma terminato\n"
                                      "DownLoad Completato con successo!!!\n"),
              std::string::npos)
        << afterReport;
}

TEST_F(PacedProgress, OnATerminalAnErrorStartsOnALineOfItsOwn) {
    const ProgramRun run = Download(true, {"--refuse-f1", "800"});
    // Exit status 3 is a download that failed at the device; bad arguments give 2 in the tests
    // further down.
    EXPECT_EQ(run.status, 3);
    // Standard error is the same terminal: the error comes after the progress line's end.
    const std::regex ending("\\rBlocks (\\d+)/" + Count() +
                            " \\(\\d+ %\\), time left \\d+ s\033\\[K\\n"
                            "Error 0x0006: Error downloading user program. Retry.\\n"
                            "Block 000800: The kernel refused it with F1\\n"
                            "The ECU's flash is erased and \\d+ of " +
                            Count() + " blocks are programmed: [^\\n]*\\n$");
    // The first group is the count of blocks done. Below 0x800 lie 0x800 / 32 = 64 blocks, less
    // the 4 blank ones at 0x400, so it must be 60.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(run.out, m, ending)) << run.out;
    // The blocks before the refused one, at 0x800.
    EXPECT_EQ(std::stoi(m[1]), 0x800 / 32 - 4);
}

TEST(HeadlessProgram, QuietPrintsOnlyTheError) {
    TempFolder folder;
    const GeneratedImage image = MakeGeneratedImage(folder.Path(), {{0x0, 0x1000}});
    ASSERT_FALSE(image.kpgPath.empty()) << "srec_cat failed";
    // The refused run comes first on purpose of the final check: both runs write the same
    // flash.bin, and only the accepted one leaves the full image in it.
    for (const bool refused : {true, false}) {
        SCOPED_TRACE(refused ? "refused" : "accepted");
        std::vector<std::string> sim = {"flash", "--flash-out", folder / "flash.bin"};
        if (refused)
            sim.insert(sim.end(), {"--refuse-f1", "800"});
        // Each pass has its own ecusim, so the refusal set for the first does not reach the
        // second.
        EcusimProcess ecu(sim);
        ASSERT_FALSE(ecu.Slave().empty());
        const ProgramRun run =
            Fessolt(folder, "--quiet --download " + image.kpgPath + " --port COM1=" + ecu.Slave());
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.status, refused ? 3 : 0);
        EXPECT_EQ(run.err,
                  refused ? "Error 0x0006: Error downloading user program. Retry.\n"
                            "Block 000800: The kernel refused it with F1\n"
                            "The ECU's flash is erased and 60 of " +
                                std::to_string(image.nonBlankBlocks) +
                                " blocks are programmed: the ECU will not start until a download "
                                "succeeds. Keep it powered and in boot mode and download "
                                "again.\n"
                          : "");
        EXPECT_EQ(ecu.Stop(), 0);
    }
    EXPECT_EQ(ReadWholeFile(folder / "flash.bin"),
              std::string(image.expected.begin(), image.expected.end()));
}

TEST(HeadlessProgram, DownloadsAGeneratedImageBitExact) {
    TempFolder folder;
    // The ranges leave gaps that must stay 0xFF: 8 KiB at the start with the blank run inside, a
    // single block at 0x8000, and the last 256 bytes of the 128 KiB, so the final address is
    // covered too.
    const GeneratedImage image =
        MakeGeneratedImage(folder.Path(), {{0x0, 0x2000}, {0x8000, 0x8020}, {0x1FF00, 0x20000}});
    ASSERT_FALSE(image.kpgPath.empty()) << "srec_cat failed";
    EcusimProcess ecu({"flash", "--cpu", "SH7044F", "--flash-out", folder / "flash.bin"});
    ASSERT_FALSE(ecu.Slave().empty());

    const ProgramRun run =
        Fessolt(folder, "--download " + image.kpgPath +
                            " --cpu SH7044F --com COM2 --port COM2=" + ecu.Slave());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("Sector n. 31 deleted.\nProgramming...\n"), std::string::npos);
    EXPECT_NE(
        run.out.find("DownLoading Programma terminato\nDownLoad Completato con successo!!!\n"),
        std::string::npos)
        << run.out;
    // Ecusim has to end before flash.bin is compared below; its own exit status is checked with
    // it.
    EXPECT_EQ(ecu.Stop(), 0);
    EXPECT_EQ(ReadWholeFile(folder / "flash.bin"),
              std::string(image.expected.begin(), image.expected.end()));
}

TEST(HeadlessProgram, AnErrorGoesToStandardErrorWithTheFlashState) {
    TempFolder folder;
    const std::string kpg = folder / "p.kpg";
    // One S-record: 0x13 = 19 bytes follow the count, which are a two-byte address 0x0100, 16 data
    // bytes and the checksum. They fill half of one 32-byte block, hence "0 of 1 blocks" in the
    // message.
    WriteWholeFile(kpg, "S1130100000102030405060708090A0B0C0D0E0F73\n");
    EcusimProcess ecu({"flash", "--flash-out", folder / "flash.bin", "--refuse-f2", "100"});
    ASSERT_FALSE(ecu.Slave().empty());

    // Taken after ecusim is ready, so that its start does not count towards the time limit.
    const auto start = std::chrono::steady_clock::now();
    const ProgramRun run = Fessolt(folder, "--download " + kpg + " --port COM1=" + ecu.Slave());
    // No window to read "Uscita in corso..." on: the five-second pause is skipped.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.err, "Error 0x0006: Error downloading user program. Retry.\n"
                       "Block 000100: The kernel refused it with F2 00 00 00 00\n"
                       "The ECU's flash is erased and 0 of 1 blocks are programmed: the ECU will "
                       "not start until a download succeeds. Keep it powered and in boot mode "
                       "and download again.\n");
    EXPECT_NE(run.out.find("Programming...\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Completato"), std::string::npos);
}

TEST(HeadlessProgram, TraceOfADownloadHoldsBothPortsAndEveryByteEachWay) {
    TempFolder folder;
    // 0x100 bytes are 8 blocks, none of them in the blank run, so at least 256 bytes must cross
    // the wire.
    const GeneratedImage image = MakeGeneratedImage(folder.Path(), {{0x0, 0x100}});
    ASSERT_FALSE(image.kpgPath.empty()) << "srec_cat failed";
    const std::string trace = folder / "trace.txt", log = folder / "ecusim.log";
    EcusimProcess ecu(
        {"flash", "--cpu", "SH7044F", "--flash-out", folder / "flash.bin", "--log", log});
    ASSERT_FALSE(ecu.Slave().empty());
    const ProgramRun run =
        Fessolt(folder, "--download " + image.kpgPath + " --cpu SH7044F " +
                            "--com COM2 --port COM2=" + ecu.Slave() + " --trace " + trace);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ecu.Stop(), 0);

    // The boot mode's port at 9600, then the kernel's at its own rate; each put back and closed.
    std::vector<std::string> events;
    // All bytes each way, joined over both openings of the port. How they were split into single
    // reads and writes does not matter to the comparison.
    std::string written, read;
    // Byte lines feed the two streams by direction. Other lines become events without their first
    // word, so "trace start fessolt pid 7" is kept as "start fessolt pid 7".
    for (const std::string& line : FileLines(trace)) {
        const StampedLine split = SplitStamp(line);
        ASSERT_GE(split.ms, 0) << line;
        if (const auto bytes = BytesOf(split.event))
            (bytes->direction == '>' ? written : read) += bytes->bytes;
        else
            events.push_back(split.event.substr(split.event.find(' ') + 1));
    }
    // One start line and five events for each of the two openings: open, latency, the settings
    // made, the settings put back, close.
    ASSERT_EQ(events.size(), 11u) << ReadWholeFile(trace);
    EXPECT_THAT(events[0], ::testing::StartsWith("start fessolt pid "));
    const std::string open = "open " + ecu.Slave() + " (COM2)";
    // A pseudo-terminal's driver has no low latency to give.
    const std::string latency = "low latency not offered: Inappropriate ioctl for device";
    const std::string settings = " bits 8 parity none stop 1 rts/cts off xon/xoff off";
    EXPECT_EQ(events[1], open);
    EXPECT_EQ(events[2], latency);
    EXPECT_EQ(events[3], "state baud 9600" + settings);
    // Only the beginning is compared: these are the settings the device had before, which the test
    // does not fix.
    EXPECT_THAT(events[4], ::testing::StartsWith("state baud "));
    EXPECT_EQ(events[5], "close");
    EXPECT_EQ(events[6], open);
    EXPECT_EQ(events[7], latency);
    EXPECT_EQ(events[8], "state baud 38400" + settings);
    EXPECT_THAT(events[9], ::testing::StartsWith("state baud "));
    EXPECT_EQ(events[10], "close");

    // What fessolt wrote is what ecusim received; what it read, ecusim sent, in order.
    std::vector<std::string> malformed;
    // Directions are seen from ecusim here, so '<' is what it received and pairs with `written`
    // above.
    std::string received, sent;
    for (const LoggedBytes& l : EcusimLogJoined(log, malformed))
        (l.direction == '<' ? received : sent) += l.bytes;
    EXPECT_TRUE(malformed.empty()) << malformed.front();
    EXPECT_GT(written.size(), 256u);
    // Compared inside EXPECT_TRUE so that a mismatch prints the two sizes and not the raw bytes.
    EXPECT_TRUE(written == received) << written.size() << " written, " << received.size();
    // Reports the kernel repeated while fessolt was not reading were purged, never read.
    EXPECT_FALSE(read.empty());
    // Walks through `sent` and moves on in `read` at each match, so `read` must be `sent` with
    // some bytes left out. With "ABBC" sent and "ABC" read, `at` goes 1, 2, 2, 3 and reaches the
    // end; a byte that was never sent, or one out of order, would stop it short.
    std::size_t at = 0;
    for (const char byte : sent)
        if (at < read.size() && read[at] == byte)
            ++at;
    EXPECT_EQ(at, read.size()) << read.size() << " read, " << sent.size() << " sent";
}

TEST(HeadlessProgram, ATraceThatCannotBeOpenedIsAUsageError) {
    TempFolder folder;
    const std::string kpg = folder / "p.kpg";
    WriteWholeFile(kpg, "S1130100000102030405060708090A0B0C0D0E0F73\n");
    // The folder "missing" is never created, so opening the file has to fail.
    const std::string trace = folder / "missing/trace.txt";
    // Once as a download and once as the window: both must refuse with the same text. No port is
    // given in either.
    for (const std::string& mode : {"--download " + kpg, std::string("-platform offscreen")}) {
        const ProgramRun run = Fessolt(folder, mode + " --trace " + trace);
        EXPECT_EQ(run.status, 2) << mode;
        EXPECT_EQ(run.err,
                  "fessolt: cannot open the trace file " + trace + ": No such file or directory\n")
            << mode;
    }
    // The window starts its trace too, before any port is opened.
    const std::string command = "env -u WAYLAND_DISPLAY DISPLAY= timeout -s TERM 2 " +
                                std::string(FESSOLT_PATH) + " -platform offscreen --trace " +
                                (folder / "window.txt") + " >/dev/null 2>&1";
    // The exit status is not looked at: timeout ends the window after two seconds, and the trace
    // file is what counts.
    std::system(command.c_str());
    const auto lines = FileLines(folder / "window.txt");
    // Exactly the start line, because no port was opened in that time.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], ::testing::StartsWith("0.000 trace start fessolt pid "));
}

TEST(HeadlessProgram, HelpAndBadArguments) {
    TempFolder folder;
    const ProgramRun help = Fessolt(folder, "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--download FILE"), std::string::npos);
    EXPECT_NE(help.out.find("--quiet"), std::string::npos);
    EXPECT_NE(help.out.find("Blocks 2048/4096 (50 %), time left 24 s"), std::string::npos);
    const ProgramRun bad = Fessolt(folder, "--download x.kpg --cpu Z80");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("unknown CPU Z80"), std::string::npos);
}

TEST(HeadlessProgram, VersionOptionValuesAndQtOptions) {
    TempFolder folder;
    const ProgramRun version = Fessolt(folder, "--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("fessolt ") + kProgramVersion + "\n");
    // No x.kpg exists in the folder, yet the only complaint is the CPU: arguments are refused
    // before the file is looked for.
    const ProgramRun bad = Fessolt(folder, "--download=x.kpg --cpu=Z80");
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err, "fessolt: unknown CPU Z80\nTry 'fessolt --help' for more information.\n");
    const ProgramRun unknown = Fessolt(folder, "--downlaod x.kpg");
    EXPECT_EQ(unknown.status, 2);
    // rfind from position 0 finds the text only at the very start, so this tests how the message
    // begins.
    EXPECT_EQ(unknown.err.rfind("fessolt: unknown argument --downlaod\n", 0), 0u) << unknown.err;
    // Without a display the window comes up only if Qt took -platform: still up when the time
    // limit ends it.
    const std::string command =
        "env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY= timeout -s TERM 2 " +
        std::string(FESSOLT_PATH) + " -platform offscreen >/dev/null 2>&1";
    // timeout exits with 124 when it had to end the program itself. Another status means that
    // fessolt went away on its own, as it would without a usable display.
    const int status = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 124);
}

TEST(HeadlessProgram, CheckNeedsNoDeviceAndNoDisplay) {
    TempFolder folder;
    const GeneratedImage image = MakeGeneratedImage(folder.Path(), {{0x0, 0x1000}});
    ASSERT_FALSE(image.kpgPath.empty()) << "srec_cat failed";
    const std::string sample = FLASHER_SAMPLE_KPG;
    const std::string twice = folder / "twice.kpg";
    const std::string line = "S1130100000102030405060708090A0B0C0D0E0F73";
    // Both lines write the 16 bytes from 0x100 to 0x10F; the second is the one refused.
    WriteWholeFile(twice, line + "\r\n" + line + "\r\n");
    // What the command must print: the same as the check run in this process.
    const auto inProcess = [](const std::string& path, int cpu) {
        // Runs while the table below is built. The status of 0 is checked here too, so a failed
        // check cannot pass its output on as the expected text.
        std::ostringstream out, err;
        EXPECT_EQ(flasher::RunHeadlessCheck(path, cpu, "", out, err), 0) << err.str();
        return out.str();
    };
    // An accepted file prints on standard output only and a refused one on standard error only,
    // with status 2, so both streams are compared in each row.
    const struct {
        std::string args;
        int status;
        std::string out;
        std::string err;
    } cases[] = {
        {"--check " + sample, 0, inProcess(sample, flasher::CpuH8S2345), ""},
        {"--check=" + image.kpgPath + " --cpu SH7044F", 0,
         inProcess(image.kpgPath, flasher::CpuSH7044F), ""},
        {"--check " + twice, 2, "",
         "File \"" + twice +
             "\", line 2: writes addresses 000100 to 00010F, which line 1 writes too\n"},
        {"--check " + folder / "missing.kpg", 2, "",
         "Cannot open file \"" + folder / "missing.kpg" + "\": No such file or directory\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const ProgramRun run =
            Fessolt(folder, c.args, "-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM");
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
    }
    // The report must depend on the CPU; otherwise the row with --cpu SH7044F would pass even if
    // the option were ignored.
    EXPECT_NE(inProcess(image.kpgPath, flasher::CpuSH7044F), inProcess(image.kpgPath, 0));

    // The same valid file for both options, so the refusal can only come from their combination.
    const ProgramRun both = Fessolt(folder, "--check " + sample + " --download " + sample);
    EXPECT_EQ(both.status, 2);
    EXPECT_EQ(both.err, "fessolt: --check and --download exclude each other\n"
                        "Try 'fessolt --help' for more information.\n");
    const ProgramRun help = Fessolt(folder, "--help");
    EXPECT_NE(help.out.find("  or:  fessolt --check FILE.kpg [--cpu CPU]\n"), std::string::npos);
    EXPECT_NE(help.out.find("  --check FILE "), std::string::npos);
}

} // namespace
