#include "platform/serial/SerialPort.h"
#include "platform/serial/PortNames.h"
#include "platform/serial/TimeScale.h"
#include "tests/support/ShorterTimeouts.h"
#include "tools/ecusim/PtyPair.h"

#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <thread>
#include <unistd.h>

using namespace ecusim;
using namespace platform;

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

void Put(const PtyPair& pty, const std::string& bytes) {
    ASSERT_EQ(::write(pty.Master(), bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
}

struct ReadCase {
    const char* what;
    PortTimeouts timeouts;
    std::size_t asked;
    // Bytes the other side sends, each after its delay.
    std::vector<std::pair<int, std::string>> sends;
    std::size_t got;
    int atLeastMs;
    int atMostMs;
};

class ReadTimeouts : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadTimeouts, AReadEndsOnCountIntervalOrTotal) {
    const auto& c = GetParam();
    PtyPair pty;
    SerialPort port;
    ASSERT_TRUE(port.Open(pty.SlavePath()));
    ASSERT_TRUE(port.SetTimeouts(c.timeouts));
    std::thread peer([&] {
        for (const auto& [delay, bytes] : c.sends) {
            std::this_thread::sleep_for(milliseconds(delay));
            Put(pty, bytes);
        }
    });
    char buffer[64];
    std::size_t done = 99;
    const auto start = Clock::now();
    EXPECT_TRUE(port.Read(buffer, c.asked, done));
    const auto elapsed = Clock::now() - start;
    peer.join();
    EXPECT_EQ(done, c.got);
    EXPECT_GE(elapsed, milliseconds(c.atLeastMs));
    EXPECT_LE(elapsed, milliseconds(c.atMostMs));
}

INSTANTIATE_TEST_SUITE_P(
    Windows, ReadTimeouts,
    ::testing::Values(
        ReadCase{"countReached",
                 PortTimeouts{.readInterval = 1000, .readMultiplier = 100, .readConstant = 1000},
                 4,
                 {{0, "abcd"}},
                 4,
                 0,
                 500},
        ReadCase{"interval", PortTimeouts{.readInterval = 60}, 10, {{0, "abc"}}, 3, 55, 600},
        ReadCase{
            "total", PortTimeouts{.readMultiplier = 10, .readConstant = 100}, 5, {}, 0, 145, 800},
        // The interval runs only between bytes: a slow first byte is still waited for.
        ReadCase{"intervalAfterFirstByte",
                 PortTimeouts{.readInterval = 50, .readConstant = 400},
                 3,
                 {{150, "x"}},
                 1,
                 195,
                 800},
        ReadCase{"gapWithinInterval",
                 PortTimeouts{.readInterval = 200},
                 4,
                 {{0, "ab"}, {80, "cd"}},
                 4,
                 75,
                 600}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(TimeScale, OnlyAFactorThatShortensCounts) {
    const struct {
        const char* text;
        double factor;
    } rows[] = {{"0.1", 0.1}, {"1", 1},   {"1e-3", 0.001}, {"", 1},     {"0", 1},   {"-0.5", 1},
                {"1.5", 1},   {"abc", 1}, {"0.5x", 1},     {" 0.5", 1}, {"nan", 1}, {"inf", 1}};
    for (const auto& row : rows)
        EXPECT_EQ(TimeScale::Parse(row.text), row.factor) << '"' << row.text << '"';
    EXPECT_EQ(TimeScale::Scaled(milliseconds(1500), 0.1), milliseconds(150));
    // Rounded up: a time-out stays one.
    EXPECT_EQ(TimeScale::Scaled(milliseconds(5), 0.01), milliseconds(1));
    EXPECT_EQ(TimeScale::Scaled(milliseconds(1500), 1), milliseconds(1500));
    EXPECT_EQ(TimeScale::Scaled(milliseconds(0), 0.1), milliseconds(0));
}

struct ScaleCase {
    const char* what;
    const char* setting; // nullptr: unset
    // A read of 5 bytes that never come: 100 * 5 + 1000 ms described.
    int atLeastMs;
    int atMostMs;
};

// Named in the test list by its row, not by its bytes.
void PrintTo(const ScaleCase& row, std::ostream* out) {
    *out << row.what;
}

class ScaledTimeouts : public ::testing::TestWithParam<ScaleCase> {};

// The setting is taken when the port opens and shortens the total time-outs of reads and
// writes; without it, or with one that would lengthen them, they last as described.
TEST_P(ScaledTimeouts, TheSettingShortensTheTotalWaitsOnly) {
    const auto& c = GetParam();
    std::optional<ShorterTimeouts> scale;
    if (c.setting)
        scale.emplace(c.setting);
    PtyPair pty;
    SerialPort port;
    ASSERT_TRUE(port.Open(pty.SlavePath()));
    scale.reset();
    const PortTimeouts described{.readInterval = 1000,
                                 .readMultiplier = 100,
                                 .readConstant = 1000,
                                 .writeMultiplier = 0,
                                 .writeConstant = 1000};
    ASSERT_TRUE(port.SetTimeouts(described));
    PortTimeouts kept;
    ASSERT_TRUE(port.GetTimeouts(kept));
    EXPECT_EQ(kept, described);

    char buffer[8];
    std::size_t done = 99;
    auto start = Clock::now();
    EXPECT_TRUE(port.Read(buffer, 5, done));
    auto elapsed = Clock::now() - start;
    EXPECT_EQ(done, 0u);
    EXPECT_GE(elapsed, milliseconds(c.atLeastMs));
    EXPECT_LE(elapsed, milliseconds(c.atMostMs));

    // Nobody reads the other side: the write stops when its total time-out has passed.
    const std::string block(1 << 20, 'x');
    start = Clock::now();
    EXPECT_TRUE(port.Write(block.data(), block.size(), done));
    elapsed = Clock::now() - start;
    EXPECT_LT(done, block.size());
    EXPECT_GE(elapsed, milliseconds(c.atLeastMs * 1000 / 1500));
    EXPECT_LE(elapsed, milliseconds(c.atMostMs * 1000 / 1500));
}

INSTANTIATE_TEST_SUITE_P(Factors, ScaledTimeouts,
                         ::testing::Values(ScaleCase{"unset", nullptr, 1495, 4000},
                                           ScaleCase{"tenth", "0.1", 145, 1200},
                                           ScaleCase{"lengthening", "3", 1495, 4000},
                                           ScaleCase{"invalid", "fast", 1495, 4000}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(SerialPort, OpenIsExclusiveUntilClosed) {
    PtyPair pty;
    SerialPort first, second;
    ASSERT_TRUE(first.Open(pty.SlavePath()));
    EXPECT_FALSE(second.Open(pty.SlavePath()));
    first.Close();
    EXPECT_TRUE(second.Open(pty.SlavePath()));
    EXPECT_FALSE(SerialPort().Open("/dev/no-such-serial-device"));
}

TEST(SerialPort, WritingBackAnUnchangedStateChangesNothing) {
    PtyPair pty;
    SerialPort port;
    ASSERT_TRUE(port.Open(pty.SlavePath()));
    PortState before;
    ASSERT_TRUE(port.GetState(before));
    PortState changed = before;
    changed.baudRate = 57600;
    changed.stopBits = 2;
    changed.xonOutput = true;
    changed.xonInput = true;
    ASSERT_TRUE(port.SetState(changed));
    PortState now;
    ASSERT_TRUE(port.GetState(now));
    EXPECT_EQ(now.baudRate, 57600);
    EXPECT_EQ(now.stopBits, 2);
    EXPECT_TRUE(now.xonOutput);
    EXPECT_TRUE(now.xonInput);
    ASSERT_TRUE(port.SetState(before));
    ASSERT_TRUE(port.GetState(now));
    EXPECT_EQ(std::memcmp(&now.native, &before.native, sizeof(termios)), 0);
    changed.baudRate = 12345;
    EXPECT_FALSE(port.SetState(changed));
}

TEST(SerialPort, EveryCallFailsPromptlyOnceTheOtherSideHangsUp) {
    PtyPair pty;
    SerialPort port;
    ASSERT_TRUE(port.Open(pty.SlavePath()));
    ASSERT_TRUE(port.SetTimeouts({1000, 100, 3000, 100, 3000}));
    std::thread hangUp([&] {
        std::this_thread::sleep_for(milliseconds(100));
        pty.CloseMaster();
    });
    char buffer[16];
    std::size_t done = 0;
    const auto start = Clock::now();
    EXPECT_FALSE(port.Read(buffer, sizeof buffer, done));
    hangUp.join();
    EXPECT_FALSE(port.Write("abc", 3, done));
    EXPECT_FALSE(port.Flush());
    EXPECT_FALSE(port.PurgeInput());
    EXPECT_FALSE(port.ClearErrors());
    PortState state;
    EXPECT_FALSE(port.GetState(state));
    EXPECT_LT(Clock::now() - start, milliseconds(1000));
}

TEST(PortNames, ComNamesDefaultToSerialDevicesAndCanBeRemapped) {
    PortNames::Clear();
    EXPECT_EQ(PortNames::Resolve("COM1"), "/dev/ttyS0");
    EXPECT_EQ(PortNames::Resolve("com4"), "/dev/ttyS3");
    EXPECT_EQ(PortNames::Resolve("/dev/pts/7"), "/dev/pts/7");
    EXPECT_EQ(PortNames::Resolve("COM0"), std::nullopt);
    EXPECT_EQ(PortNames::Resolve("ttyUSB0"), std::nullopt);
    EXPECT_TRUE(PortNames::AddMapping("COM2=/dev/ttyUSB0"));
    EXPECT_EQ(PortNames::Resolve("COM2"), "/dev/ttyUSB0");
    EXPECT_FALSE(PortNames::AddMapping("COM2"));
    EXPECT_FALSE(PortNames::AddMapping("LPT1=/dev/lp0"));
    // The port dialogs list the remapped devices by port number, not by text.
    EXPECT_TRUE(PortNames::AddMapping("com10=/dev/pts/9"));
    using Mapping = std::pair<std::string, std::string>;
    EXPECT_EQ(PortNames::Mapped(),
              (std::vector<Mapping>{{"COM2", "/dev/ttyUSB0"}, {"COM10", "/dev/pts/9"}}));
    PortNames::Clear();
    EXPECT_EQ(PortNames::Resolve("COM2"), "/dev/ttyS1");
    EXPECT_TRUE(PortNames::Mapped().empty());
}

} // namespace
