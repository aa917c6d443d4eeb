#include "tests/flasher/GeneratedImage.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TraceLines.h"

#include <Version.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// ecusim as its own process, fed through a pipe on its standard input: closing the pipe ends it.
class EcusimProcess {
public:
    explicit EcusimProcess(std::vector<std::string> args) : process_(WithProgram(std::move(args))) {
        const std::string ready = process_.Line();
        if (ready.rfind("ready ", 0) == 0)
            slave_ = ready.substr(6);
    }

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

struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
};

ProgramRun Fessolt(const TempFolder& folder, const std::string& arguments) {
    const std::string out = folder / "fessolt.out", err = folder / "fessolt.err";
    const std::string command =
        std::string(FESSOLT_PATH) + " " + arguments + " >" + out + " 2>" + err;
    ProgramRun run;
    const int status = std::system(command.c_str());
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadWholeFile(out);
    run.err = ReadWholeFile(err);
    return run;
}

TEST(HeadlessProgram, DownloadsAGeneratedImageBitExact) {
    TempFolder folder;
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
    EXPECT_EQ(ecu.Stop(), 0);
    EXPECT_EQ(ReadWholeFile(folder / "flash.bin"),
              std::string(image.expected.begin(), image.expected.end()));
}

TEST(HeadlessProgram, AnErrorGoesToStandardErrorWithStatusOne) {
    TempFolder folder;
    const std::string kpg = folder / "p.kpg";
    WriteWholeFile(kpg, "S1130100000102030405060708090A0B0C0D0E0F73\n");
    EcusimProcess ecu({"flash", "--flash-out", folder / "flash.bin", "--refuse-f2", "100"});
    ASSERT_FALSE(ecu.Slave().empty());

    const auto start = std::chrono::steady_clock::now();
    const ProgramRun run = Fessolt(folder, "--download " + kpg + " --port COM1=" + ecu.Slave());
    // No window to read "Uscita in corso..." on: the five-second pause is skipped.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Error 0x0006: Error downloading user program. Retry.\n");
    EXPECT_NE(run.out.find("Programming...\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Completato"), std::string::npos);
}

TEST(HeadlessProgram, TraceOfADownloadHoldsBothPortsAndEveryByteEachWay) {
    TempFolder folder;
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
    std::string written, read;
    for (const std::string& line : FileLines(trace)) {
        const StampedLine split = SplitStamp(line);
        ASSERT_GE(split.ms, 0) << line;
        if (const auto bytes = BytesOf(split.event))
            (bytes->direction == '>' ? written : read) += bytes->bytes;
        else
            events.push_back(split.event.substr(split.event.find(' ') + 1));
    }
    ASSERT_EQ(events.size(), 9u) << ReadWholeFile(trace);
    EXPECT_THAT(events[0], ::testing::StartsWith("start fessolt pid "));
    const std::string open = "open " + ecu.Slave() + " (COM2)";
    const std::string settings = " bits 8 parity none stop 1 rts/cts off xon/xoff off";
    EXPECT_EQ(events[1], open);
    EXPECT_EQ(events[2], "state baud 9600" + settings);
    EXPECT_THAT(events[3], ::testing::StartsWith("state baud "));
    EXPECT_EQ(events[4], "close");
    EXPECT_EQ(events[5], open);
    EXPECT_EQ(events[6], "state baud 38400" + settings);
    EXPECT_THAT(events[7], ::testing::StartsWith("state baud "));
    EXPECT_EQ(events[8], "close");

    // What fessolt wrote is what ecusim received; what it read, ecusim sent, in order.
    std::vector<std::string> malformed;
    std::string received, sent;
    for (const LoggedBytes& l : EcusimLogJoined(log, malformed))
        (l.direction == '<' ? received : sent) += l.bytes;
    EXPECT_TRUE(malformed.empty()) << malformed.front();
    EXPECT_GT(written.size(), 256u);
    EXPECT_TRUE(written == received) << written.size() << " written, " << received.size();
    // Reports the kernel repeated while fessolt was not reading were purged, never read.
    EXPECT_FALSE(read.empty());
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
    const std::string trace = folder / "missing/trace.txt";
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
    std::system(command.c_str());
    const auto lines = FileLines(folder / "window.txt");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], ::testing::StartsWith("0.000 trace start fessolt pid "));
}

TEST(HeadlessProgram, HelpAndBadArguments) {
    TempFolder folder;
    const ProgramRun help = Fessolt(folder, "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--download FILE"), std::string::npos);
    const ProgramRun bad = Fessolt(folder, "--download x.kpg --cpu Z80");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("unknown CPU Z80"), std::string::npos);
}

TEST(HeadlessProgram, VersionOptionValuesAndQtOptions) {
    TempFolder folder;
    const ProgramRun version = Fessolt(folder, "--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("fessolt ") + kProgramVersion + "\n");
    const ProgramRun bad = Fessolt(folder, "--download=x.kpg --cpu=Z80");
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err.rfind("fessolt: unknown CPU Z80\nusage: fessolt", 0), 0u) << bad.err;
    const ProgramRun unknown = Fessolt(folder, "--downlaod x.kpg");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.err.rfind("fessolt: unknown argument --downlaod\n", 0), 0u) << unknown.err;
    // Without a display the window comes up only if Qt took -platform: still up when the time
    // limit ends it.
    const std::string command =
        "env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY= timeout -s TERM 2 " +
        std::string(FESSOLT_PATH) + " -platform offscreen >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 124);
}

} // namespace
