#include "platform/serial/SerialTrace.h"
#include "console/link/ComPort.h"
#include "console/link/LinkFrames.h"
#include "platform/serial/SerialPort.h"
#include "tests/console/link/EcuSimLine.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TraceLines.h"
#include "tools/ecusim/PtyPair.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <poll.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

using ::testing::MatchesRegex;

// A trace started into a fresh folder for one test, and stopped at its end.
class TracedTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(SerialTrace::Start(trace_, "trace-test", error)) << error;
    }
    void TearDown() override { SerialTrace::Stop(); }

    // The events after the time stamp, all lines stamped in order.
    std::vector<std::string> Events() {
        std::vector<std::string> events;
        double previous = 0;
        for (const std::string& line : FileLines(trace_)) {
            const StampedLine split = SplitStamp(line);
            EXPECT_GE(split.ms, previous) << line;
            previous = split.ms;
            events.push_back(split.event);
        }
        return events;
    }
    // The byte lines without the port's number: "> 41 42  |AB|".
    std::vector<std::string> ByteEvents() {
        std::vector<std::string> lines;
        for (const std::string& event : Events())
            if (BytesOf(event))
                lines.push_back(event.substr(event.find(' ') + 1));
        return lines;
    }

    TempFolder folder_;
    const std::string trace_ = folder_ / "trace.txt";
};

// The hex and text columns of a byte line.
std::string Columns(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex, text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (!hex.empty())
            hex += ' ';
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
        text += byte >= 0x20 && byte < 0x7F ? c : '.';
    }
    return hex + "  |" + text + "|";
}

// A pseudo-terminal's driver has no serial settings to ask low latency of.
const std::string kNoLowLatencyOnAPty = "low latency not offered: Inappropriate ioctl for device";

// ---- one identification, against what ecusim logged -----------------------------------------

class IdentificationTrace : public TracedTest, public ::testing::WithParamInterface<int> {};

TEST_P(IdentificationTrace, HoldsTheBytesEcusimLoggedTheOtherWayRound) {
    const std::string log = folder_ / "ecusim.log";
    std::string slave;
    {
        EcuSimLine line({"--log", log});
        slave = line.Path();
        ComPort port(line.Settings(GetParam()));
        ASSERT_EQ(port.Status(), 0);
        std::string calibration, console, v;
        ASSERT_TRUE(port.Ping());
        ASSERT_TRUE(port.ReadCalibrationCode(calibration));
        ASSERT_TRUE(port.ReadConsoleCode(console));
        ASSERT_TRUE(port.ReadCodeV(v));
    }
    SerialTrace::Stop();

    const auto events = Events();
    ASSERT_EQ(events.size(), 14u) << ReadWholeFile(trace_);
    EXPECT_EQ(SplitStamp(FileLines(trace_)[0]).ms, 0.0);
    EXPECT_THAT(events[0],
                MatchesRegex("trace start trace-test pid " + std::to_string(::getpid()) +
                             " utc 20[0-9][0-9]-[01][0-9]-[0-3][0-9]T[0-2][0-9]:[0-5][0-9]:[0-6]"
                             "[0-9]\\.[0-9][0-9][0-9]Z"));
    // One port, one number on every line of it.
    const std::string port = events[1].substr(0, events[1].find(' ') + 1);
    EXPECT_THAT(port, MatchesRegex("#[0-9]+ "));
    std::vector<std::string> expected = {
        "open " + slave,
        kNoLowLatencyOnAPty,
        "state baud " + std::to_string(GetParam()) +
            " bits 8 parity none stop 1 rts/cts off xon/xoff off",
        "> 3A 3F 79  |:?y|",
        "< 3A 4F 4B 21 F5  |:OK!.|",
        "> " + Columns(":D0000000008f"),
        "< " + Columns(WithChecksum(":OK!CAL00001")),
        "> " + Columns(":Q0000000008s"),
        "< " + Columns(WithChecksum(":OK!CNS00001")),
        "> " + Columns(":V0000000008x"),
        "< " + Columns(WithChecksum(":OK!VER00001")),
    };
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(events[i + 1], port + expected[i]);
    // Closing puts back the state the port had.
    EXPECT_EQ(events[12].rfind(port + "state baud ", 0), 0u) << events[12];
    EXPECT_EQ(events[13], port + "close");

    // ecusim's own record, line by line: the same bytes, the other way round, in the same order.
    std::vector<std::string> malformed;
    const auto logged = EcusimLogJoined(log, malformed);
    EXPECT_TRUE(malformed.empty()) << malformed.front();
    std::vector<std::pair<char, std::string>> fromLog, fromTrace;
    for (const LoggedBytes& l : logged)
        fromLog.emplace_back(l.direction == '<' ? '>' : '<', l.bytes);
    for (const TraceBytes& t : TracedBytes(trace_))
        fromTrace.emplace_back(t.direction, t.bytes);
    EXPECT_EQ(fromTrace, fromLog);
    EXPECT_EQ(fromTrace.size(), 8u);
}

INSTANTIATE_TEST_SUITE_P(Rates, IdentificationTrace, ::testing::Values(9600, 115200));

// ---- the password -----------------------------------------------------------------------------

struct PasswordCase {
    const char* what;
    int baudRate;
    std::vector<std::string> flags;
    // What the user types, in turn.
    std::vector<std::string> typed;
    bool written;
};

class PasswordInTrace : public TracedTest, public ::testing::WithParamInterface<PasswordCase> {};

TEST_P(PasswordInTrace, StandsAsStarsInBothColumns) {
    const auto& c = GetParam();
    const std::string log = folder_ / "ecusim.log";
    auto flags = c.flags;
    flags.insert(flags.end(), {"--log", log});
    EcuSimLine line(flags);
    {
        ComPort port(line.Settings(c.baudRate));
        std::size_t prompts = 0;
        const auto prompt = [&]() -> std::optional<std::string> {
            return c.typed[std::min(prompts++, c.typed.size() - 1)];
        };
        std::uint8_t data[4] = {};
        ASSERT_TRUE(port.ReadBlock(ConsoleEcu::kCalibrationStart, 4, data, prompt));
        EXPECT_EQ(std::vector<std::uint8_t>(data, data + 4),
                  line.Ecu().ReadMemory(ConsoleEcu::kCalibrationStart, 4));
        EXPECT_EQ(port.WritePassword("CAFE0042"), c.written);
    }
    line.Sim().Stop();
    SerialTrace::Stop();

    // The line carried them: a leak into the trace would show.
    std::vector<std::string> malformed;
    std::string received;
    for (const LoggedBytes& l : EcusimLogJoined(log, malformed))
        if (l.direction == '<')
            received += l.bytes;
    ASSERT_NE(received.find(":S1A2B3C4D08"), std::string::npos);
    ASSERT_NE(received.find(":W0002FFF004CAFE0042"), std::string::npos);

    const std::string text = ReadWholeFile(trace_);
    for (const char* secret : {"1A2B3C4D", "CAFE0042", "31 41 32 42 33 43 34 44",
                               "43 41 46 45 30 30 34 32", "9E8D7C6B", "39 45 38 44 37 43 36 42"})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in\n" << text;

    int passwordLines = 0, passwordWrites = 0;
    for (const TraceBytes& t : TracedBytes(trace_)) {
        if (t.direction != '>')
            continue;
        if (t.bytes.rfind(":S", 0) == 0) {
            ++passwordLines;
            EXPECT_EQ(t.hex, "3A 53 ********");
            EXPECT_EQ(t.text, ":S********");
        } else if (t.bytes.rfind(":W0002FFF004", 0) == 0) {
            ++passwordWrites;
            EXPECT_EQ(t.hex, "3A 57 30 30 30 32 46 46 46 30 30 34 ********");
            EXPECT_EQ(t.text, ":W0002FFF004********");
        }
    }
    EXPECT_EQ(line.Ecu().FrameCount('S'), static_cast<int>(c.typed.size()));
    EXPECT_EQ(passwordLines, line.Ecu().FrameCount('S'));
    EXPECT_EQ(passwordWrites, line.Ecu().FrameCount('W'));
    EXPECT_GE(passwordWrites, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, PasswordInTrace,
    ::testing::Values(
        PasswordCase{"oneWriteAFrame", 9600, {}, {"1A2B3C4D"}, true},
        PasswordCase{"byteByByte", 115200, {}, {"1A2B3C4D"}, true},
        // Every W is rejected: five password frames, each hidden.
        PasswordCase{
            "retried", 9600, {"--bad-checksum-for", "W"}, {"9E8D7C6B", "1A2B3C4D"}, false}),
    [](const auto& info) { return std::string(info.param.what); });

// ---- bursts and notes on a bare line ----------------------------------------------------------

void ToPort(int master, const std::string& bytes) {
    ASSERT_EQ(::write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

void Write(SerialPort& port, const std::string& bytes) {
    std::size_t done = 0;
    ASSERT_TRUE(port.Write(bytes.data(), bytes.size(), done));
    ASSERT_EQ(done, bytes.size());
}

std::string Read(SerialPort& port, std::size_t count) {
    std::string bytes(count, '\0');
    std::size_t done = 0;
    EXPECT_TRUE(port.Read(bytes.data(), count, done));
    bytes.resize(done);
    return bytes;
}

struct BurstCase {
    const char* what;
    std::function<void(SerialPort&, int master)> run;
    std::vector<std::string> lines;
};

class Bursts : public TracedTest, public ::testing::WithParamInterface<BurstCase> {};

TEST_P(Bursts, MakeOneLineEach) {
    PtyPair pty;
    {
        SerialPort port;
        ASSERT_TRUE(port.Open(pty.SlavePath()));
        ASSERT_TRUE(port.SetTimeouts({.readInterval = 50, .readConstant = 200}));
        GetParam().run(port, pty.Master());
    }
    EXPECT_EQ(ByteEvents(), GetParam().lines);
}

const BurstCase kBursts[] = {
    {"writesJoin",
     [](SerialPort& port, int master) {
         Write(port, "AB");
         Write(port, "CD");
         ToPort(master, "ok");
         EXPECT_EQ(Read(port, 2), "ok");
     },
     {"> 41 42 43 44  |ABCD|", "< 6F 6B  |ok|"}},
    {"readsJoin",
     [](SerialPort& port, int master) {
         ToPort(master, "abcd");
         EXPECT_EQ(Read(port, 2), "ab");
         EXPECT_EQ(Read(port, 2), "cd");
         Write(port, "!");
     },
     {"< 61 62 63 64  |abcd|", "> 21  |!|"}},
    {"shortRead",
     [](SerialPort& port, int master) {
         ToPort(master, "xy");
         EXPECT_EQ(Read(port, 5), "xy");
     },
     {"< 78 79  |xy|  (2 of 5)"}},
    {"joinedThenShort",
     [](SerialPort& port, int master) {
         ToPort(master, "abc");
         EXPECT_EQ(Read(port, 2), "ab");
         EXPECT_EQ(Read(port, 3), "c");
     },
     {"< 61 62 63  |abc|  (1 of 3)"}},
    {"nothingRead",
     [](SerialPort& port, int) { EXPECT_EQ(Read(port, 3), ""); },
     {"< nothing  (0 of 3)"}},
    {"pauseEndsABurst",
     [](SerialPort& port, int) {
         Write(port, "A");
         std::this_thread::sleep_for(std::chrono::milliseconds(120));
         Write(port, "B");
     },
     {"> 41  |A|", "> 42  |B|"}},
    {"purgeEndsABurst",
     [](SerialPort& port, int) {
         Write(port, "A");
         port.PurgeOutput();
         Write(port, "B");
         port.PurgeInput();
         Write(port, "C");
     },
     {"> 41  |A|", "> 42  |B|", "> 43  |C|"}},
    {"unprintable",
     [](SerialPort& port, int) {
         Write(port, std::string("\0\x7F"
                                 "A\xFF\r",
                                 5));
     },
     {"> 00 7F 41 FF 0D  |..A..|"}},
    {"secretOverSeveralWrites",
     [](SerialPort& port, int) {
         port.HideInTrace(6, 1, 5);
         Write(port, "a");
         Write(port, "bc");
         Write(port, "de");
         Write(port, "f");
         port.EndHiding();
         Write(port, "bc");
     },
     {"> 61 ******** 66 62 63  |a********fbc|"}},
    {"secretInEveryFrame",
     [](SerialPort& port, int) {
         port.HideInTrace(3, 1, 3);
         Write(port, "xyz");
         port.PurgeOutput();
         Write(port, "x");
         Write(port, "yz");
         port.EndHiding();
     },
     {"> 78 ********  |x********|", "> 78 ********  |x********|"}},
    {"longBurstSplits",
     [](SerialPort& port, int) { Write(port, std::string(600, 'U')); },
     {"> " + Columns(std::string(512, 'U')), "> " + Columns(std::string(88, 'U'))}},
};

INSTANTIATE_TEST_SUITE_P(Line, Bursts, ::testing::ValuesIn(kBursts),
                         [](const auto& info) { return std::string(info.param.what); });

// ---- opening ----------------------------------------------------------------------------------

struct OpenFailureCase {
    const char* what;
    std::function<std::string(const TempFolder&)> device;
    const char* cause;
    // The system's reason, or empty when no call failed.
    const char* reason;
};

class OpenFailure : public TracedTest, public ::testing::WithParamInterface<OpenFailureCase> {};

TEST_P(OpenFailure, NamesTheDeviceAndTheCause) {
    const auto& c = GetParam();
    PtyPair pty;
    SerialPort holder;
    ASSERT_TRUE(holder.Open(pty.SlavePath()));
    std::string device = c.device(folder_);
    if (device == "pty")
        device = pty.SlavePath();
    SerialPort port;
    ASSERT_FALSE(port.Open(device));
    const auto events = Events();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_THAT(events[2], MatchesRegex("#[0-9]+ " + kNoLowLatencyOnAPty));
    EXPECT_THAT(events[3], MatchesRegex("#[0-9]+ open failed: .*"));
    const std::string detail = events[3].substr(events[3].find("open failed: ") + 13);
    EXPECT_EQ(detail.rfind(device + ": " + c.cause, 0), 0u) << detail;
    if (*c.reason)
        EXPECT_EQ(detail.substr(detail.size() - std::string(c.reason).size() - 3),
                  std::string(" (") + c.reason + ")");
    else
        EXPECT_EQ(detail.back(), '.') << detail;
}

INSTANTIATE_TEST_SUITE_P(
    Causes, OpenFailure,
    ::testing::Values(OpenFailureCase{"missing", [](const TempFolder& f) { return f / "no/ttyX"; },
                                      "There is no such device", "No such file or directory"},
                      OpenFailureCase{"plainFile",
                                      [](const TempFolder& f) {
                                          WriteWholeFile(f / "plain.txt", "x");
                                          return f / "plain.txt";
                                      },
                                      "This is not a serial device.", ""},
                      OpenFailureCase{"held", [](const TempFolder&) { return std::string("pty"); },
                                      "The device is already in use",
                                      "Resource temporarily unavailable"},
                      OpenFailureCase{"unknownName",
                                      [](const TempFolder&) { return std::string("LPT1"); },
                                      "This is neither a port name", ""}),
    [](const auto& info) { return std::string(info.param.what); });

// ---- the file ---------------------------------------------------------------------------------

TEST(TraceFile, AppendsCreatesPrivateAndRefusesAMissingFolder) {
    TempFolder folder;
    const std::string fresh = folder / "fresh.txt", old = folder / "old.txt";
    WriteWholeFile(old, "an earlier run\n");
    std::string error;
    ASSERT_TRUE(SerialTrace::Start(old, "first", error)) << error;
    EXPECT_TRUE(SerialTrace::Active());
    ASSERT_TRUE(SerialTrace::Start(fresh, "second", error)) << error;
    ASSERT_TRUE(SerialTrace::Start(old, "third", error)) << error;
    SerialTrace::Stop();
    EXPECT_FALSE(SerialTrace::Active());

    const auto lines = FileLines(old);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "an earlier run");
    EXPECT_THAT(lines[1], MatchesRegex("0\\.000 trace start first pid .*"));
    EXPECT_THAT(lines[2], MatchesRegex("0\\.000 trace start third pid .*"));
    struct stat status {};
    ASSERT_EQ(::stat(fresh.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    // Stopped, a port leaves the file alone.
    {
        PtyPair pty;
        SerialPort port;
        ASSERT_TRUE(port.Open(pty.SlavePath()));
        std::size_t done = 0;
        port.Write("x", 1, done);
    }
    EXPECT_EQ(FileLines(old).size(), 3u);

    EXPECT_FALSE(SerialTrace::Start(folder / "missing/trace.txt", "fourth", error));
    EXPECT_EQ(error, "No such file or directory");
    EXPECT_FALSE(SerialTrace::Active());
}

// What lies under the trace file's name before the trace starts, and what comes of it: a link
// is followed only when it is this user's own and leads to a regular file of this user's;
// anything else is refused, its target left as it was.
struct PlantedCase {
    const char* what;
    // Makes what is under `name`; `target` is a file the trace must never write into.
    std::function<void(const std::string& name, const std::string& target)> plant;
    // Empty: the trace starts, appending to `target`.
    std::string refusal;
    // Another user owns what is planted: only root can make that.
    bool needsRoot = false;
};

void PrintTo(const PlantedCase& c, std::ostream* os) {
    *os << c.what;
}

constexpr uid_t kNobody = 65534;

const PlantedCase kPlanted[] = {
    {"linkOfAnotherUser",
     [](const std::string& name, const std::string& target) {
         ASSERT_EQ(::symlink(target.c_str(), name.c_str()), 0);
         ASSERT_EQ(::lchown(name.c_str(), kNobody, kNobody), 0);
     },
     "it is a symbolic link of another user", true},
    {"danglingLinkOfAnotherUser",
     [](const std::string& name, const std::string& target) {
         ASSERT_EQ(::symlink((target + ".new").c_str(), name.c_str()), 0);
         ASSERT_EQ(::lchown(name.c_str(), kNobody, kNobody), 0);
     },
     "it is a symbolic link of another user", true},
    {"fileOfAnotherUser",
     [](const std::string& name, const std::string&) {
         WriteWholeFile(name, "theirs\n");
         ASSERT_EQ(::chown(name.c_str(), kNobody, kNobody), 0);
     },
     "it belongs to another user", true},
    {"ownLinkToAMissingFile",
     [](const std::string& name, const std::string& target) {
         ASSERT_EQ(::symlink((target + ".new").c_str(), name.c_str()), 0);
     },
     "it is a symbolic link to a missing file"},
    {"fifo",
     [](const std::string& name, const std::string&) {
         ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
     },
     "it is not a regular file"},
    {"ownLinkToOwnFile",
     [](const std::string& name, const std::string& target) {
         ASSERT_EQ(::symlink(target.c_str(), name.c_str()), 0);
     },
     ""},
};

class PlantedTraceFile : public ::testing::TestWithParam<PlantedCase> {};

TEST_P(PlantedTraceFile, IsRefusedUnlessTheUsersOwnLinkLeadsToTheUsersOwnFile) {
    const PlantedCase& c = GetParam();
    if (c.needsRoot && ::geteuid() != 0)
        GTEST_SKIP() << "only root can plant something of another user's";
    TempFolder folder;
    const std::string name = folder / "trace.txt", target = folder / "secret";
    WriteWholeFile(target, "kept\n");
    c.plant(name, target);
    if (HasFatalFailure())
        return;
    std::string error;
    const bool started = SerialTrace::Start(name, "planted", error);
    SerialTrace::Stop();
    EXPECT_EQ(started, c.refusal.empty()) << error;
    EXPECT_EQ(error, c.refusal);
    if (c.refusal.empty()) {
        const auto lines = FileLines(target);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_THAT(lines[1], MatchesRegex("0\\.000 trace start planted pid .*"));
    } else {
        EXPECT_EQ(ReadWholeFile(target), "kept\n");
        EXPECT_FALSE(std::filesystem::exists(target + ".new"));
    }
}

INSTANTIATE_TEST_SUITE_P(Names, PlantedTraceFile, ::testing::ValuesIn(kPlanted),
                         [](const auto& info) { return std::string(info.param.what); });

bool AwaitText(const std::string& path, const std::string& text) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        if (ReadWholeFile(path).find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::string FromPort(int master, std::size_t count) {
    std::string bytes;
    char buffer[64];
    while (bytes.size() < count) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0)
            break;
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got > 0)
            bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
}

TEST(TraceFile, KeepsEveryLineOfAProcessKilledWhileItWaits) {
    TempFolder folder;
    const std::string trace = folder / "trace.txt";
    PtyPair pty;
    ChildProcess probe({SERIAL_TRACE_PROBE, trace, pty.SlavePath()});
    EXPECT_EQ(FromPort(pty.Master(), 5), "HELLO");
    ToPort(pty.Master(), "OK");
    EXPECT_EQ(FromPort(pty.Master(), 5), "AGAIN");
    // The bytes written go out to the file before the read that follows them waits.
    ASSERT_TRUE(AwaitText(trace, "|AGAIN|\n")) << ReadWholeFile(trace);
    ASSERT_TRUE(probe.Signal(SIGKILL));
    EXPECT_EQ(probe.Wait(), -1);

    const std::string text = ReadWholeFile(trace);
    ASSERT_EQ(text.back(), '\n');
    const auto lines = FileLines(trace);
    ASSERT_EQ(lines.size(), 7u) << text;
    EXPECT_THAT(lines[0], MatchesRegex("0\\.000 trace start probe pid [0-9]+ utc .*"));
    const std::string events[] = {"open ",
                                  kNoLowLatencyOnAPty,
                                  "state baud 9600 ",
                                  "> 48 45 4C 4C 4F  |HELLO|",
                                  "< 4F 4B  |OK|",
                                  "> 41 47 41 49 4E  |AGAIN|"};
    for (std::size_t i = 0; i < std::size(events); ++i) {
        const std::string event = SplitStamp(lines[i + 1]).event;
        EXPECT_EQ(event.find(events[i]), event.find(' ') + 1) << event;
    }
}

// ---- threads ----------------------------------------------------------------------------------

TEST(TraceFile, PortsOnTwoThreadsKeepTheirLinesWhole) {
    TempFolder folder;
    const std::string trace = folder / "trace.txt";
    std::string error;
    ASSERT_TRUE(SerialTrace::Start(trace, "threads", error)) << error;
    constexpr int kFrames = 200;
    const auto run = [](char tag) {
        PtyPair pty;
        SerialPort port;
        ASSERT_TRUE(port.Open(pty.SlavePath()));
        for (int i = 0; i < kFrames; ++i) {
            const std::string frame = tag + std::to_string(i);
            std::size_t done = 0;
            port.Write(frame.data(), frame.size(), done);
            port.PurgeOutput();
        }
    };
    std::thread first(run, 'a'), second(run, 'b');
    first.join();
    second.join();
    SerialTrace::Stop();

    std::map<int, std::vector<std::string>> byPort;
    for (const std::string& line : FileLines(trace)) {
        const StampedLine split = SplitStamp(line);
        ASSERT_GE(split.ms, 0) << line;
        if (const auto bytes = BytesOf(split.event))
            byPort[bytes->port].push_back(bytes->bytes);
    }
    ASSERT_EQ(byPort.size(), 2u);
    for (const auto& [number, frames] : byPort) {
        ASSERT_EQ(frames.size(), static_cast<std::size_t>(kFrames)) << number;
        const char tag = frames[0][0];
        for (int i = 0; i < kFrames; ++i)
            EXPECT_EQ(frames[static_cast<std::size_t>(i)], tag + std::to_string(i));
    }
}

} // namespace
