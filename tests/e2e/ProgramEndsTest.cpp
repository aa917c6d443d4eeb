// Every way a program on the port can end, through the real programs against the stand-in ECU:
// normally, by each stop signal, or killed. A stop signal runs the stop sequence, gives the port
// back as it was found and leaves the record interrupted; whatever the ending, the next
// program gets the port.
#include "platform/serial/PortOpenError.h"
#include "platform/serial/SerialPort.h"
#include "tests/e2e/Station.h"
#include "tests/flasher/GeneratedImage.h"
#include "tests/support/ChildProcess.h"
#include "tools/ecusim/ConsoleSim.h"
#include "tools/ecusim/DeviceStreamLayout.h"
#include "tools/ecusim/FlashSim.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <tuple>
#include <unistd.h>
#include <vector>

using namespace ecusim;
using namespace std::chrono_literals;

namespace {

enum class Program { Live, Record, Identify, Download };

struct Ending {
    const char* name;
    // 0: the program ends by itself.
    int signal;
};

const Ending kEndings[] = {
    {"normal", 0}, {"sigint", SIGINT}, {"sigterm", SIGTERM}, {"sighup", SIGHUP}, {"kill", SIGKILL},
};

const char* Name(Program program) {
    switch (program) {
    case Program::Live:
        return "live";
    case Program::Record:
        return "record";
    case Program::Identify:
        return "identify";
    case Program::Download:
        return "download";
    }
    return "";
}

termios Mode(const std::string& slave) {
    termios mode{};
    const int fd = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ::tcgetattr(fd, &mode);
    ::close(fd);
    return mode;
}

// The slave as a program finds it: raw, at a rate none of the programs uses.
termios SetPortAside(const std::string& slave) {
    const int fd = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios mode{};
    ::tcgetattr(fd, &mode);
    ::cfmakeraw(&mode);
    ::cfsetspeed(&mode, B19200);
    ::tcsetattr(fd, TCSANOW, &mode);
    ::close(fd);
    return Mode(slave);
}

// An open as another user's program makes it: root passes any exclusive mode, so when this
// runs as root the probe runs as nobody.
std::string UnprivilegedOpen(const std::string& slave) {
    std::vector<std::string> argv = {PORT_OPEN_PROBE, "try", slave};
    ChildProcess probe(RunningAsRoot() ? AsNobody(argv) : argv);
    const std::string line = probe.Line();
    probe.Wait();
    return line;
}

void PrintTo(Program program, std::ostream* out) {
    *out << Name(program);
}

void PrintTo(const Ending& ending, std::ostream* out) {
    *out << ending.name;
}

class ProgramEnds : public ::testing::TestWithParam<std::tuple<Program, Ending>> {};

TEST_P(ProgramEnds, LeaveThePortToTheNextProgram) {
    const auto [program, ending] = GetParam();
    const bool stopped = ending.signal != 0 && ending.signal != SIGKILL;
    Station station;
    std::unique_ptr<ConsoleSim> console;
    std::unique_ptr<FlashSim> flash;
    std::string slave;
    std::vector<std::string> args;
    RunSetting setting;
    setting.limit = 60s;
    setting.signal = ending.signal;
    const char* binary = DRAVINA_PATH;
    if (program == Program::Download) {
        const GeneratedImage image = MakeGeneratedImage(station.folder.Path(), {{0x0, 0x4000}});
        ASSERT_FALSE(image.kpgPath.empty()) << "srec_cat failed";
        FlashOptions options;
        options.flashOut = station.folder / "flash.bin";
        // Paced like a wire, the kernel's transfer is still going when the signal comes.
        options.baudPace = ending.signal != 0;
        flash = std::make_unique<FlashSim>(options);
        flash->Start();
        slave = flash->SlavePath();
        binary = FESSOLT_PATH;
        args = {"--download", image.kpgPath, "--quiet"};
        setting.signalAfter = 1500ms;
    } else {
        ConsoleOptions options;
        options.consoleCode = "DEMO0001";
        options.codesGiven = true;
        // Unanswered, the console code query would hold identify for its retries.
        if (program == Program::Identify && ending.signal != 0)
            options.faults.noAnswer = "Q";
        console = std::make_unique<ConsoleSim>(options,
                                               DeviceStreamLayout::Read(station.folder / kDevice));
        console->Start();
        slave = console->SlavePath();
        args = {Name(program)};
        if (program == Program::Record)
            args.insert(args.end(), {"--folder", station.folder / "runs"});
        if (program == Program::Identify) {
            setting.signalAfter = 700ms;
        } else if (ending.signal == 0) {
            args.insert(args.end(), {"--seconds", "1"});
        } else {
            // Once frames come; record prints nothing until it ends.
            setting.signalAfterLine = program == Program::Live ? "0." : "";
            setting.signalAfter = program == Program::Live ? 300ms : 1500ms;
        }
    }
    args.insert(args.end(), {"--port", "COM1=" + slave});
    const termios before = SetPortAside(slave);
    ASSERT_EQ(::chmod(slave.c_str(), 0666), 0);

    const ProgramRun run = station.Run(binary, args, setting);

    if (ending.signal == SIGKILL) {
        EXPECT_EQ(run.status, -1);
    } else if (program == Program::Live || program == Program::Record) {
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out.find("Stopped on request") != std::string::npos, stopped) << run.out;
        EXPECT_FALSE(console->Ecu().Streaming());
        EXPECT_GT(console->Ecu().StreamFramesSent(), 0);
    } else {
        EXPECT_EQ(run.status, stopped ? 1 : 0) << run.err;
    }
    if (stopped) {
        // Every wait notices the stop at once; the rest is the stop sequence and the record.
        EXPECT_GE(run.signalToExit.count(), 0);
        EXPECT_LT(run.signalToExit, 5s) << run.signalToExit.count() << " ms";
    }
    if (program == Program::Identify && stopped) {
        EXPECT_THAT(run.err, ::testing::HasSubstr("Stopped on request"));
    }
    if ((program == Program::Identify || program == Program::Download) &&
        ending.signal != SIGKILL) {
        const std::vector<QJsonObject> records = station.History();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(S(records[0]["result"]), stopped ? "interrupted" : "ok");
    }
    // A program that could end its own way gave the port back as it found it.
    if (ending.signal != SIGKILL) {
        const termios after = Mode(slave);
        EXPECT_EQ(::cfgetospeed(&after), ::cfgetospeed(&before));
        EXPECT_EQ(after.c_cflag, before.c_cflag);
        EXPECT_EQ(after.c_iflag, before.c_iflag);
        EXPECT_EQ(after.c_lflag, before.c_lflag);
    }

    // Killed, the program left its exclusive mode on the pseudo-terminal: an unprivileged open
    // is told so, and how to free it; any other ending left nothing behind.
    const std::string unprivileged = UnprivilegedOpen(slave);
    if (ending.signal == SIGKILL) {
        EXPECT_EQ(unprivileged,
                  "cause " +
                      std::to_string(static_cast<int>(platform::PortOpenCause::ExclusiveLeft)) +
                      " errno " + std::to_string(EBUSY) + " " + slave);
    } else {
        EXPECT_EQ(unprivileged, "opened");
    }

    // The next program gets the port (identify's stand-in was told never to answer it).
    if (program == Program::Live || program == Program::Record) {
        const ProgramRun next = station.Run(DRAVINA_PATH, {"identify", "--port", "COM1=" + slave});
        EXPECT_EQ(next.status, 0) << next.err;
    } else {
        platform::SerialPort next;
        EXPECT_TRUE(next.Open(slave)) << platform::PortOpenDetail(next.OpenError());
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramEnds,
                         ::testing::Combine(::testing::Values(Program::Live, Program::Record,
                                                              Program::Identify, Program::Download),
                                            ::testing::ValuesIn(kEndings)),
                         [](const auto& info) {
                             return std::string(Name(std::get<0>(info.param))) + "_" +
                                    std::get<1>(info.param).name;
                         });

} // namespace
