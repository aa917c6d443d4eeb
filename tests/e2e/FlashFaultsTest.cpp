// The flash programmer's download engine against the stand-in boot mode and kernel, one row
// per fault: the one error box, the abort ending, the port released, a bounded run, and the
// blocks programmed before the fault left in the flash.
#include "flasher/ComPort.h"
#include "flasher/FlashDownload.h"
#include "flasher/kernels/Kernels.h"
#include "tests/e2e/FaultRow.h"
#include "tests/flasher/RecordingObserver.h"
#include "tests/flasher/SRecordText.h"
#include "tests/support/TempFolder.h"
#include "tools/ecusim/FlashSim.h"

#include <memory>

using namespace flasher;
using namespace ecusim;
using namespace platform;

namespace {

// Three blocks of data at 0x100, 0x120 and 0x140 in an otherwise blank image.
const std::uint32_t kBlocks[] = {0x100, 0x120, 0x140};

std::vector<std::uint8_t> BlockData(int block) {
    return Bytes(static_cast<std::uint8_t>(0x10 + 0x40 * block), 32);
}

std::vector<std::string> Program() {
    std::vector<std::string> lines = {"S00600004844521B"};
    for (int b = 0; b < 3; ++b)
        lines.push_back(MakeSRecord("S1", kBlocks[b], 2, BlockData(b)));
    lines.push_back("S9030000FC");
    return lines;
}

struct FlashRow {
    const char* name;
    std::vector<std::string> flags;
    // The error box's text; empty: the download succeeds.
    std::string error;
    // Blocks programmed, in order from the first.
    int blocks;
    // 0 programmed, 1 untouched, 3 erased or partly programmed.
    int exitStatus;
    std::vector<std::string> statLines = {};
    bool lineGone = false;
};

std::ostream& operator<<(std::ostream& out, const FlashRow& row) {
    return out << row.name;
}

const std::string k0006 = "Error 0x0006: Error downloading user program. Retry.";

class FlashFaults : public ::testing::TestWithParam<FlashRow> {};

TEST_P(FlashFaults, EndsWithItsBoxTheAbortStateAndThePortReleased) {
    const FlashRow& row = GetParam();
    Watchdog watchdog(row.name, std::chrono::seconds(20));
    TempFolder folder;
    std::vector<std::string> args = row.flags;
    args.insert(args.end(), {"--flash-out", folder / "flash.bin"});
    FlashSim sim(FlashOptions::Parse(args));
    sim.Start();

    SerialSettings settings;
    settings.portName = sim.SlavePath();
    settings.baudRate = 9600;
    int sectors = 0;
    RecordingObserver observer;
    bool ok = false;
    {
        FlashDownload download(observer);
        ok = download.Run(Program(), CpuH8S2345, settings, sectors);
    }

    EXPECT_EQ(observer.ended, 1);
    EXPECT_EQ(observer.statEver, row.statLines);
    if (row.error.empty()) {
        EXPECT_TRUE(ok);
        EXPECT_TRUE(observer.succeeded);
        EXPECT_TRUE(observer.errors.empty()) << observer.errors[0].first;
        EXPECT_EQ(observer.statusText, FlashDownload::SuccessText);
        EXPECT_TRUE(sim.Ecu().Ended());
    } else {
        EXPECT_FALSE(ok);
        EXPECT_FALSE(observer.succeeded);
        ASSERT_EQ(observer.errors.size(), 1u);
        const std::string& box = observer.errors[0].first;
        // The message, and under it the line that says where and why.
        EXPECT_EQ(box.substr(0, box.find('\n')), row.error);
        EXPECT_NE(box.find('\n'), std::string::npos) << box;
        EXPECT_EQ(observer.errors[0].second, FlashDownload::ErrorCaption);
        ASSERT_GE(observer.statusTexts.size(), 2u);
        EXPECT_EQ(observer.statusTexts[observer.statusTexts.size() - 2], "Uscita in corso...");
        EXPECT_EQ(observer.statusText, "");
        EXPECT_TRUE(observer.progress.empty());
        EXPECT_TRUE(observer.stat.empty());
        EXPECT_FALSE(sim.Ecu().Ended());
    }

    // What the flash holds is told once, and it is what the kernel was made to do.
    ASSERT_EQ(observer.states.size(), 1u);
    const DownloadOutcome& outcome = observer.states[0];
    EXPECT_EQ(outcome.ExitStatus(), row.exitStatus) << outcome.StateText();
    if (row.exitStatus == 3) {
        EXPECT_EQ(outcome.blocksDone, row.blocks);
    }

    // Nothing programmed is undone, and nothing after the fault is programmed.
    EXPECT_EQ(sim.Ecu().BlocksWritten(), row.blocks);
    const auto flash = sim.Ecu().Flash();
    for (int b = 0; b < row.blocks; ++b) {
        const auto at = flash.begin() + kBlocks[b];
        EXPECT_EQ(std::vector<std::uint8_t>(at, at + 32), BlockData(b)) << "block " << b;
    }

    EXPECT_EQ(OpenCount(sim.SlavePath()), 0) << "the download's port is still open";
    if (!row.lineGone) {
        ComPort again(settings);
        EXPECT_EQ(again.Status(), 0);
    }
    EXPECT_LT(watchdog.Elapsed(), watchdog.Limit());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FlashFaults,
    ::testing::Values(
        FlashRow{"NoAnswerToSync",
                 {"--no-sync-answer"},
                 "Error receiving 0x00 for autobudrate: Timeout. Check connection.",
                 0,
                 1},
        FlashRow{"WrongSyncEcho",
                 {"--bad-sync-echo"},
                 "Error 0x0000: Error receiving eco. Retry.",
                 0,
                 1},
        FlashRow{"EraseError", {"--erase-error", "3"}, "Error Deleting sector n. 3", 0, 3},
        FlashRow{"CountReport", {"--report", "120=3"}, "", 3, 0, {"BAdrr: 000120 : 3"}},
        FlashRow{"RefusedF1", {"--refuse-f1", "120"}, k0006, 1, 3},
        FlashRow{"RefusedC", {"--refuse-c", "100"}, k0006, 0, 3},
        FlashRow{"RefusedF2", {"--refuse-f2", "140"}, k0006, 2, 3},
        // The report line of a block refused afterwards is shown, then cleared by the abort.
        FlashRow{"CountReportThenRefused",
                 {"--report", "100=5", "--refuse-c", "120"},
                 k0006,
                 1,
                 3,
                 {"BAdrr: 000100 : 5"}},
        FlashRow{"KernelStalls", {"--stall-after", "1"}, k0006, 1, 3},
        FlashRow{"LineClosedMidDownload", {"--close-after", "2"}, k0006, 2, 3, {}, true}),
    RowName<FlashRow>);

} // namespace
