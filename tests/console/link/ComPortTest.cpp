#include "console/link/ComPort.h"
#include "platform/serial/PortNames.h"
#include "tests/console/link/EcuSimLine.h"
#include "tests/support/ShorterTimeouts.h"

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <termios.h>
#include <unistd.h>

using namespace console;
using namespace platform;

namespace {

using Clock = std::chrono::steady_clock;

// The terminal state of a device as another opener sees it.
termios DeviceState(const std::string& path) {
    termios t{};
    // O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal. This open
    // also has to succeed while a ComPort holds the device, because one test reads the state then.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    // These checks are not fatal because a function that returns a value cannot use ASSERT; when
    // the open fails, the caller gets the zeroed structure.
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::tcgetattr(fd, &t), 0);
    ::close(fd);
    return t;
}

bool SameState(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && cfgetospeed(&a) == cfgetospeed(&b) &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

struct OpenCase {
    const char* what;
    // One field differs from the defaults; the test itself fills in the port name.
    SerialSettings change;
    int status;
};

SerialSettings With(void (*edit)(SerialSettings&)) {
    SerialSettings settings;
    edit(settings);
    return settings;
}

class ComPortOpen : public ::testing::TestWithParam<OpenCase> {};

TEST_P(ComPortOpen, StatusNamesTheFailingStepAndTheDeviceIsLeftAsItWas) {
    EcuSimLine line;
    SerialSettings settings = GetParam().change;
    settings.portName = line.Path();
    const termios before = DeviceState(line.Path());
    {
        ComPort port(settings);
        EXPECT_EQ(port.Status(), GetParam().status);
        EXPECT_FALSE(port.Ping());
    }
    EXPECT_TRUE(SameState(before, DeviceState(line.Path())));
    // The failed port must have let go of the device, since a port on a held device gets status 1.
    ComPort again(line.Settings());
    EXPECT_EQ(again.Status(), 0);
    EXPECT_TRUE(again.Ping());
}

// Parity gives status 5 and stop bits 6, while a bad baud rate and a bad byte size share 7. The
// index appended to the name keeps the two parity cases apart as parity0 and parity1.
INSTANTIATE_TEST_SUITE_P(
    Settings, ComPortOpen,
    ::testing::Values(OpenCase{"parity", With([](SerialSettings& s) { s.parity = 4; }), 5},
                      OpenCase{"parity", With([](SerialSettings& s) { s.parity = -1; }), 5},
                      OpenCase{"stopbits", With([](SerialSettings& s) { s.stopBits = 3; }), 6},
                      OpenCase{"baud", With([](SerialSettings& s) { s.baudRate = 12345; }), 7},
                      OpenCase{"bytesize", With([](SerialSettings& s) { s.byteSize = 9; }), 7}),
    [](const auto& info) { return std::string(info.param.what) + std::to_string(info.index); });

TEST(ComPortExclusive, ASecondPortOnAHeldDeviceFailsUntilTheFirstCloses) {
    EcuSimLine line;
    auto first = std::make_unique<ComPort>(line.Settings());
    ASSERT_EQ(first->Status(), 0);
    {
        ComPort second(line.Settings());
        EXPECT_EQ(second.Status(), 1);
    }
    // The refused open must not have disturbed the port that holds the device.
    EXPECT_TRUE(first->Ping());
    first.reset();
    ComPort third(line.Settings());
    EXPECT_EQ(third.Status(), 0);
}

TEST(ComPortExclusive, MissingDeviceAndUnknownNameAreStatusOne) {
    SerialSettings settings;
    settings.portName = "/dev/no-such-serial-device";
    EXPECT_EQ(ComPort(settings).Status(), 1);
    settings.portName = "LPT1";
    EXPECT_EQ(ComPort(settings).Status(), 1);
}

TEST(ComPortExclusive, ComNameMappedFromTheCommandLineReachesTheDevice) {
    EcuSimLine line;
    ASSERT_TRUE(PortNames::AddMapping("COM3=" + line.Path()));
    SerialSettings settings;
    settings.portName = "COM3";
    ComPort port(settings);
    // The mapping would outlive this test, so it is cleared before an assertion can leave the
    // function. The port is already open and no longer needs the name.
    PortNames::Clear();
    ASSERT_EQ(port.Status(), 0);
    std::string code;
    EXPECT_TRUE(port.ReadConsoleCode(code));
    EXPECT_EQ(code, "CNS00001");
}

TEST(ComPortState, ConfiguresTheDeviceWhileOpenAndPutsTheOldStateBack) {
    EcuSimLine line;
    const termios before = DeviceState(line.Path());
    SerialSettings settings = line.Settings(115200);
    settings.parity = 1;
    settings.stopBits = 2;
    settings.byteSize = 7;
    {
        ComPort port(settings);
        ASSERT_EQ(port.Status(), 0);
        const termios open = DeviceState(line.Path());
        EXPECT_EQ(cfgetospeed(&open), B115200);
        // A pseudo-terminal keeps 8 data bits and no parity whatever it is told.
        EXPECT_TRUE(open.c_cflag & CSTOPB);
        EXPECT_TRUE(open.c_iflag & INPCK);
    }
    EXPECT_TRUE(SameState(before, DeviceState(line.Path())));
}

TEST(ComPortRawLink, SendAndReceiveCarryCallerFrames) {
    EcuSimLine line;
    ComPort port(line.Settings());
    ASSERT_EQ(port.Status(), 0);
    char reply[5] = {};
    ASSERT_TRUE(port.Send(":?y", 3));
    ASSERT_TRUE(port.Receive(reply, 5));
    EXPECT_EQ(std::string(reply, 5), std::string(":OK!\xF5"));
}

TEST(ComPortRawLink, ReceiveOfFiveWhenThreeArriveRetriesFiveTimesAndFails) {
    // Every second reply byte is lost: the 5-byte acknowledge arrives as 3.
    EcuSimLine line({"--drop-every", "2"});
    ComPort port(line.Settings());
    ASSERT_EQ(port.Status(), 0);
    ASSERT_TRUE(port.Send(":?y", 3));
    char reply[5] = {};
    const auto start = Clock::now();
    EXPECT_FALSE(port.Receive(reply, 5));
    const auto elapsed = Clock::now() - start;
    // Five reads of about 200 ms each (20 * 5 + 100); one read alone would be far quicker.
    EXPECT_GT(elapsed, std::chrono::milliseconds(700));
    EXPECT_LT(elapsed, std::chrono::seconds(4));
    // One purge for each of the five failed reads.
    EXPECT_EQ(port.WriteCounters().purges, 5);
}

// One operation against an ECU that leaves its command unanswered.
using Silenced = bool (*)(ComPort&);

struct SilentCase {
    const char* what;
    const char* letter; // the command left unanswered
    Silenced use;
    const char* scale; // nullptr: the described time-outs
    // Five attempts, each waiting out the read's total time-out.
    int atLeastMs;
    int atMostMs;
};

// Named in the test list by its row, not by its bytes.
void PrintTo(const SilentCase& row, std::ostream* out) {
    *out << row.what;
}

class ComPortSilentEcu : public ::testing::TestWithParam<SilentCase> {};

TEST_P(ComPortSilentEcu, AnOperationWaitsOutFiveReads) {
    const SilentCase& c = GetParam();
    std::optional<ShorterTimeouts> shorter;
    if (c.scale)
        shorter.emplace(c.scale);
    EcuSimLine line({"--no-answer", c.letter});
    ComPort port(line.Settings());
    ASSERT_EQ(port.Status(), 0);
    const auto start = Clock::now();
    EXPECT_FALSE(c.use(port));
    const auto elapsed = Clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(c.atLeastMs));
    EXPECT_LT(elapsed, std::chrono::milliseconds(c.atMostMs));
    EXPECT_EQ(line.Ecu().FrameCount(c.letter[0]), 5);
}

bool Ping(ComPort& port) {
    return port.Ping();
}
bool CodeQuery(ComPort& port) {
    std::string code;
    return port.ReadCalibrationCode(code);
}
bool BlockWrite(ComPort& port) {
    const std::uint8_t data[] = {0x5A, 0x01};
    return port.WriteBlock(0x00020004, 2, data);
}

INSTANTIATE_TEST_SUITE_P(
    Timeouts, ComPortSilentEcu,
    ::testing::Values(
        // 100 * 5 + 1000 ms each.
        SilentCase{"PresenceCheckDescribed", "?", Ping, nullptr, 7500, 20000},
        SilentCase{"PresenceCheckTenth", "?", Ping, "0.1", 750, 7500},
        // The standing time-outs: 100 * 13 + 3000 ms each.
        SilentCase{"CodeQueryDescribed", "D", CodeQuery, nullptr, 21500, 45000},
        // 100 * 5 + 1000 ms each.
        SilentCase{"BlockWriteDescribed", "W", BlockWrite, nullptr, 7500, 20000}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(ComPortVanishedLine, EveryOperationFailsPromptlyOnceTheLineHangsUp) {
    EcuSimLine line({"--close-after", "3", "--frame-interval", "5"});
    ComPort port(line.Settings());
    ASSERT_EQ(port.Status(), 0);
    char reply[64] = {};
    ASSERT_TRUE(port.Send(":T0000000008v", 13));
    ASSERT_TRUE(port.Receive(reply, 5));
    const auto start = Clock::now();
    int frames = 0;
    // The cap on frames ends the loop even if the line never hangs up.
    while (port.Receive(reply, 16) && frames < 100)
        ++frames;
    EXPECT_LE(frames, 3);
    std::string code;
    std::uint8_t data[4] = {1, 2, 3, 4};
    EXPECT_FALSE(port.Ping());
    EXPECT_FALSE(port.ReadConsoleCode(code));
    EXPECT_FALSE(port.WriteBlock(0x20000, 4, data));
    EXPECT_FALSE(port.ReadBlock(0x20000, 4, data, {}));
    EXPECT_FALSE(port.Send(":?y", 3));
    // By the 20 * n + 100 ms rule of the test above, five full reads of 16 bytes would take 5 *
    // 420 ms = 2.1 s, so the limit is broken if even one such call waits out its retries on the
    // dead line.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
}

TEST(ComPortVanishedLine, HangUpDuringThePasswordStepEndsTheReadPromptly) {
    EcuSimLine line;
    ComPort port(line.Settings());
    ASSERT_EQ(port.Status(), 0);
    std::uint8_t data[8] = {};
    const auto prompt = [&]() -> std::optional<std::string> {
        // The line drops after the ECU has asked for the password and before the password is sent,
        // so the answer returned here meets a dead line.
        line.Sim().Server().HangUp();
        return "1A2B3C4D";
    };
    const auto start = Clock::now();
    EXPECT_FALSE(port.ReadBlock(ConsoleEcu::kCalibrationStart, 8, data, prompt));
    // The password request itself takes one read interval (1 s) to be seen.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2500));
}

} // namespace
