// fessolt --download against the stand-in boot mode and kernel, held in each phase of the
// download and ended there by a fault, by a stop signal, or by two signals at once: the state
// of the flash it reports, its exit status, the port's settings after it, its record and how
// soon it ended after the signal.
#include "tests/e2e/Station.h"
#include "tests/flasher/GeneratedImage.h"
#include "tools/ecusim/FlashSim.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <ostream>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

using namespace ecusim;
using namespace std::chrono_literals;

namespace {

enum class Ending { Fault, Stop, SecondStop };
// Of the blocks to program, how many the record says were done.
enum class Blocks { None, Some, All };

struct StopRow {
    const char* name;
    Ending ending;
    // The stand-in's faults: the one that ends the phase, or the one that holds the download in
    // it while the signal comes.
    std::function<void(FlashOptions&)> faults;
    // The signal goes this long after the line of fessolt's output that starts so.
    std::string afterLine = {};
    std::chrono::milliseconds after = 0ms;
    // What fessolt ends with: the message's number in the record, its exit status (signals
    // aside) and the start of the flash's state as it says it.
    int message = 0;
    int status = 0;
    std::string state = {};
    // The phase it ended in: a line of its output that came, the first line of the next phase
    // that did not, and the blocks done.
    std::string reached = {};
    std::string notReached = {};
    Blocks blocks = Blocks::None;
};

void PrintTo(const StopRow& row, std::ostream* out) {
    *out << row.name;
}

const std::string kUntouched = "The ECU's flash is untouched: the ECU keeps the program it had.";
const std::string kPartlyErased = "The ECU's flash is partly erased (";
const std::string kErased = "The ECU's flash is erased and ";
const std::string kInterrupted = "Download interrupted by a stop signal";

// A slave's settings as a program would find them: raw, at a rate neither phase uses.
termios SetPortAside(const std::string& slave) {
    termios mode{};
    const int fd = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
    ::tcgetattr(fd, &mode);
    ::cfmakeraw(&mode);
    ::cfsetispeed(&mode, B19200);
    ::cfsetospeed(&mode, B19200);
    ::tcsetattr(fd, TCSANOW, &mode);
    ::tcgetattr(fd, &mode);
    ::close(fd);
    return mode;
}

termios PortNow(const std::string& slave) {
    termios mode{};
    const int fd = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
    ::tcgetattr(fd, &mode);
    ::close(fd);
    return mode;
}

class FlashStops : public ::testing::TestWithParam<StopRow> {};

TEST_P(FlashStops, SayWhatTheFlashHoldsRestoreThePortAndKeepTheRecord) {
    const StopRow& row = GetParam();
    Station station;
    const GeneratedImage image = MakeGeneratedImage(station.folder.Path(), {{0x0, 0x800}});
    ASSERT_FALSE(image.kpgPath.empty()) << "srec_cat failed";
    FlashOptions options;
    options.flashOut = station.folder / "flash.bin";
    row.faults(options);
    FlashSim sim(options);
    sim.Start();
    const termios before = SetPortAside(sim.SlavePath());

    RunSetting setting;
    setting.limit = 60s;
    if (row.ending != Ending::Fault) {
        setting.signal = SIGINT;
        setting.signalAfterLine = row.afterLine;
        setting.signalAfter = row.after;
        if (row.ending == Ending::SecondStop)
            setting.secondSignal = SIGTERM;
    }
    const ProgramRun run = station.Run(
        FESSOLT_PATH, {"--download", image.kpgPath, "--port", "COM1=" + sim.SlavePath()}, setting);

    // Signals aside, the status says what the flash holds; a second signal asks only to end.
    if (row.ending == Ending::SecondStop)
        EXPECT_THAT(run.status, ::testing::AnyOf(128 + SIGINT, 128 + SIGTERM)) << run.err;
    else
        EXPECT_EQ(run.status, row.status) << run.err;
    const std::vector<std::string> lines = [&] {
        std::vector<std::string> out;
        std::size_t from = 0;
        for (std::size_t end; (end = run.err.find('\n', from)) != std::string::npos; from = end + 1)
            out.push_back(run.err.substr(from, end - from));
        return out;
    }();
    ASSERT_FALSE(lines.empty()) << run.out;
    EXPECT_THAT(lines.back(), ::testing::StartsWith(row.state)) << run.err;
    if (row.ending != Ending::Fault) {
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[lines.size() - 2], kInterrupted) << run.err;
        // Every wait notices a stop at once; the rest is the record and the way out.
        EXPECT_GE(run.signalToExit.count(), 0);
        EXPECT_LT(run.signalToExit, 3s) << run.signalToExit.count() << " ms";
    } else {
        EXPECT_THAT(run.err, ::testing::Not(::testing::HasSubstr(kInterrupted)));
    }

    // The port as it was found, whatever the phase left it at.
    const termios after = PortNow(sim.SlavePath());
    EXPECT_EQ(::cfgetospeed(&after), ::cfgetospeed(&before));
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);

    const std::vector<QJsonObject> records = station.History();
    ASSERT_EQ(records.size(), 1u);
    const QJsonObject& r = records[0];
    EXPECT_EQ(S(r["operation"]), "download");
    EXPECT_EQ(S(r["result"]), row.ending == Ending::Fault ? "failed" : "interrupted");
    EXPECT_EQ(r["message_number"].toInt(), row.ending == Ending::Fault ? row.message : 18);
    EXPECT_EQ(S(r["flash_state"]), row.status == 1 ? "untouched" : "erased");
    EXPECT_EQ(r["blocks_total"].toInt(), image.nonBlankBlocks);
    const int done = r["blocks_done"].toInt();
    switch (row.blocks) {
    case Blocks::None:
        EXPECT_EQ(done, 0);
        break;
    case Blocks::Some:
        EXPECT_GT(done, 0);
        EXPECT_LT(done, image.nonBlankBlocks);
        break;
    case Blocks::All:
        EXPECT_EQ(done, image.nonBlankBlocks);
        break;
    }
    EXPECT_THAT(run.out, ::testing::HasSubstr(row.reached));
    EXPECT_THAT(run.out, ::testing::Not(::testing::HasSubstr(row.notReached)));
}

// Each phase: the fault that ends it, then a stop while a fault holds the download in it.
std::vector<StopRow> Rows() {
    struct Phase {
        const char* name;
        std::function<void(FlashOptions&)> fault;
        int message;
        std::function<void(FlashOptions&)> hold;
        std::string afterLine;
        std::chrono::milliseconds after;
        int status;
        std::string state;
        std::string reached;
        std::string notReached;
        Blocks blocks;
    };
    const Phase phases[] = {
        {"Sync", [](FlashOptions& o) { o.faults.badSyncEcho = true; }, 6,
         [](FlashOptions& o) { o.faults.noSyncAnswer = true; }, "Attuale baudrate", 500ms, 1,
         kUntouched, "Attuale baudrate", "Sincronizzazione", Blocks::None},
        {"Kernel", [](FlashOptions& o) { o.faults.badKernelEcho = 100; }, 10,
         [](FlashOptions& o) { o.baudPace = true; }, "Sincronizzazione", 500ms, 1, kUntouched,
         "Sincronizzazione", "User Program Residente.", Blocks::None},
        // A boot mode of another CPU never starts the kernel it was sent.
        {"KernelStart", [](FlashOptions& o) { o.cpuCode = flasher::CpuSH7044F; }, 12,
         [](FlashOptions& o) { o.cpuCode = flasher::CpuSH7044F; }, "Erasing...", 500ms, 1,
         kUntouched, "Erasing...", "Sector n. 0 deleted.", Blocks::None},
        {"Erase", [](FlashOptions& o) { o.faults.eraseErrorSector = 3; }, 13,
         [](FlashOptions& o) { o.faults.eraseMs = 300; }, "Sector n. 1 deleted.", 100ms, 3,
         kPartlyErased, "Sector n. 1 deleted.", "Programming...", Blocks::None},
        // The stop comes while the kernel stalls on a block.
        {"Programming", [](FlashOptions& o) { o.faults.refuseF1.insert(0x600); }, 16,
         [](FlashOptions& o) { o.faults.stallAfter = 10; }, "Programming...", 800ms, 3, kErased,
         "Programming...", "DownLoading Programma terminato", Blocks::Some},
        {"End", [](FlashOptions& o) { o.faults.noEndAnswer = true; }, 17,
         [](FlashOptions& o) { o.faults.noEndAnswer = true; }, "Programming...", 1000ms, 3, kErased,
         "Programming...", "DownLoading Programma terminato", Blocks::All},
    };
    std::vector<StopRow> rows;
    static std::vector<std::string> names;
    names.reserve(3 * std::size(phases));
    for (const Phase& p : phases) {
        names.push_back(std::string(p.name) + "Fault");
        rows.push_back({names.back().c_str(),
                        Ending::Fault,
                        p.fault,
                        {},
                        0ms,
                        p.message,
                        p.status,
                        p.state,
                        p.reached,
                        p.notReached,
                        p.blocks});
        names.push_back(std::string(p.name) + "Stop");
        rows.push_back({names.back().c_str(), Ending::Stop, p.hold, p.afterLine, p.after, 0,
                        p.status, p.state, p.reached, p.notReached, p.blocks});
        names.push_back(std::string(p.name) + "SecondStop");
        rows.push_back({names.back().c_str(), Ending::SecondStop, p.hold, p.afterLine, p.after, 0,
                        p.status, p.state, p.reached, p.notReached, p.blocks});
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Phases, FlashStops, ::testing::ValuesIn(Rows()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
