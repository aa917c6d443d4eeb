// A stop signal to the console's window while its console streams: the stop sequence ends the
// ECU's stream, the port is given back as it was found and at once to the next program, and the
// window closes without its question.
#include "tests/console/shell/MainFormRig.h"

#include "platform/StopRequest.h"
#include "platform/serial/SerialPort.h"

#include <csignal>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

termios Mode(const std::string& slave) {
    termios mode{};
    const int fd = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ::tcgetattr(fd, &mode);
    ::close(fd);
    return mode;
}

class MainFormStopSignal : public MainFormRig, public ::testing::WithParamInterface<int> {};

TEST_P(MainFormStopSignal, StopsTheConsoleGivesThePortBackAndCloses) {
    StartEcu();
    WriteSettingsFile(device, start / "English.dvl");
    const termios before = Mode(sim->SlavePath());
    Open();
    StartConsole();
    ASSERT_TRUE(sim->Ecu().Streaming());

    const StopSignals stopSignals(form->StopRequests());
    ASSERT_EQ(::raise(GetParam()), 0);
    ASSERT_TRUE(WaitFor([&] { return form->Closed() && !form->isVisible(); }));

    EXPECT_EQ(form->StopRequests().Signal(), GetParam());
    EXPECT_FALSE(Running());
    EXPECT_FALSE(sim->Ecu().Streaming());
    EXPECT_TRUE(dialogs.asked.empty());
    const termios after = Mode(sim->SlavePath());
    EXPECT_EQ(::cfgetospeed(&after), ::cfgetospeed(&before));
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    SerialPort next;
    EXPECT_TRUE(next.Open(sim->SlavePath())) << PortOpenDetail(next.OpenError());
}

INSTANTIATE_TEST_SUITE_P(Signals, MainFormStopSignal, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) {
                             return std::string(info.param == SIGINT    ? "sigint"
                                                : info.param == SIGTERM ? "sigterm"
                                                                        : "sighup");
                         });

} // namespace
