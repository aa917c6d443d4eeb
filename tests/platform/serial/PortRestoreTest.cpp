#include "platform/serial/ConfiguredPort.h"
#include "tools/ecusim/PtyPair.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

using namespace ecusim;
using namespace platform;

namespace {

struct FlowCase {
    const char* what;
    tcflag_t found; // the IXON/IXOFF bits the device had before
    bool lineXonXoff;
};

void PrintTo(const FlowCase& c, std::ostream* os) {
    *os << c.what;
}

void ExpectSameState(const termios& now, const termios& before) {
    EXPECT_EQ(now.c_iflag, before.c_iflag);
    EXPECT_EQ(now.c_oflag, before.c_oflag);
    EXPECT_EQ(now.c_cflag, before.c_cflag);
    EXPECT_EQ(now.c_lflag, before.c_lflag);
    EXPECT_EQ(now.c_line, before.c_line);
    EXPECT_EQ(std::memcmp(now.c_cc, before.c_cc, sizeof now.c_cc), 0);
    EXPECT_EQ(::cfgetispeed(&now), ::cfgetispeed(&before));
    EXPECT_EQ(::cfgetospeed(&now), ::cfgetospeed(&before));
}

class FlowControlRestore : public ::testing::TestWithParam<FlowCase> {};

// The device keeps its own settings of both directions of software flow control, whichever
// the line used while the port was open.
TEST_P(FlowControlRestore, ClosingPutsBackExactlyTheStateFound) {
    const FlowCase& c = GetParam();
    PtyPair pty;
    // The test's own view of the terminal, without lock or exclusive mode.
    const int fd = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    termios before{};
    ASSERT_EQ(::tcgetattr(fd, &before), 0);
    before.c_iflag = (before.c_iflag & ~(IXON | IXOFF)) | c.found;
    ASSERT_EQ(::cfsetspeed(&before, B19200), 0);
    ASSERT_EQ(::tcsetattr(fd, TCSANOW, &before), 0);
    ASSERT_EQ(::tcgetattr(fd, &before), 0);
    ASSERT_EQ(before.c_iflag & (IXON | IXOFF), c.found);
    {
        ConfiguredPort port;
        ConfiguredPort::Line line;
        line.name = pty.SlavePath();
        line.baudRate = 38400;
        line.xonXoff = c.lineXonXoff;
        ASSERT_EQ(port.OpenConfigured(line, {10, 5, 50, 10, 1000}), 0);
        termios open{};
        ASSERT_EQ(::tcgetattr(fd, &open), 0);
        EXPECT_EQ(open.c_iflag & (IXON | IXOFF), c.lineXonXoff ? (IXON | IXOFF) : 0u);
        EXPECT_EQ(::cfgetospeed(&open), static_cast<speed_t>(B38400));
    }
    termios after{};
    ASSERT_EQ(::tcgetattr(fd, &after), 0);
    ExpectSameState(after, before);
    ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(Pty, FlowControlRestore,
                         ::testing::Values(FlowCase{"onlyIxonLineOff", IXON, false},
                                           FlowCase{"onlyIxonLineOn", IXON, true},
                                           FlowCase{"onlyIxoffLineOff", IXOFF, false},
                                           FlowCase{"onlyIxoffLineOn", IXOFF, true},
                                           FlowCase{"bothLineOff", IXON | IXOFF, false},
                                           FlowCase{"neitherLineOn", 0, true}),
                         [](const auto& info) { return std::string(info.param.what); });

} // namespace
