/*
 * Runs complete downloads against a simulated ECU and checks both ends: what the observer was
 * shown and what the simulator received. The fixture starts a FlashSim with chosen faults, passes
 * its port to FlashDownload::Run and keeps the simulator alive for the checks that follow.
 * Successful runs compare flash content, block counts and progress lines. Failing runs share one
 * set of checks for the single error, the cleared display and the released port.
 */
#include "flasher/FlashDownload.h"
#include "flasher/ProgramFile.h"
#include "flasher/kernels/Kernels.h"
#include "platform/serial/SerialPort.h"
#include "tests/flasher/GeneratedImage.h"
#include "tests/flasher/RecordingObserver.h"
#include "tests/flasher/SRecordText.h"
#include "tests/support/TempFolder.h"
#include "tools/ecusim/FlashSim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace flasher;
using namespace ecusim;
using namespace platform;

namespace {

// Refusals at each step of a block and a stalled kernel all end in this same text, so the rows
// that use it differ only in the fault set.
const std::string kRetry0006 = "Error 0x0006: Error downloading user program. Retry.";

// Two blocks of data at 0x100 and 0x120 in an otherwise blank image.
std::vector<std::string> SmallProgram() {
    // With 32 bytes each the records fill blocks 8 and 9 exactly. Faults set at 0x100 hit the
    // first block sent, those at 0x120 the second, once the first has gone through. No byte is
    // 0xFF, so neither block can pass for blank.
    return {"S00600004844521B", MakeSRecord("S1", 0x100, 2, Bytes(0x10, 32)),
            MakeSRecord("S1", 0x120, 2, Bytes(0x80, 32)), "S9030000FC"};
}

// The caller owns this and passes it in by reference, because FlashDownload reports into the
// observer while it runs. Run also writes back to settings and sectors: the baud rate goes in as
// 9600 and comes out as 38400.
struct Outcome {
    bool ok = false;
    RecordingObserver observer;
    SerialSettings settings;
    int sectors = 0;
};

class FlashDownloadTest : public ::testing::Test {
protected:
    // Runs a download of `lines` for `cpu` against a simulator set up by `setUp`.
    void Download(Outcome& outcome, const std::vector<std::string>& lines, int cpu,
                  const std::function<void(FlashOptions&)>& setUp = {}) {
        FlashOptions options;
        // The CPU code is set before setUp runs, so a case can give the simulator another CPU
        // while Run still gets cpu. KernelOfAnotherCpu depends on this order.
        options.cpuCode = cpu;
        options.flashOut = folder / "flash.bin";
        if (setUp)
            setUp(options);
        sim = std::make_unique<FlashSim>(options);
        sim->Start();
        outcome.settings.portName = sim->SlavePath();
        outcome.settings.baudRate = 9600;
        // This object is gone when the helper returns, so the port check in ExpectAborted runs
        // after its destructor.
        FlashDownload download(outcome.observer);
        outcome.ok = download.Run(lines, cpu, outcome.settings, outcome.sectors);
    }

    // After an error: one box, the exit message shown then cleared, the lines and the port
    // released.
    void ExpectAborted(const Outcome& outcome, const std::string& text) {
        const RecordingObserver& o = outcome.observer;
        EXPECT_FALSE(outcome.ok);
        ASSERT_EQ(o.errors.size(), 1u);
        EXPECT_EQ(o.errors[0].first, text);
        EXPECT_EQ(o.errors[0].second, "Downloading...");
        // Guards the index size() - 2 below. The exit message must come right before the final
        // text, which is the empty one that clears it.
        ASSERT_GE(o.statusTexts.size(), 2u);
        EXPECT_EQ(o.statusTexts[o.statusTexts.size() - 2], "Uscita in corso...");
        EXPECT_EQ(o.statusText, "");
        EXPECT_TRUE(o.progress.empty());
        EXPECT_TRUE(o.stat.empty());
        EXPECT_EQ(o.ended, 1);
        EXPECT_FALSE(o.succeeded);
        SerialPort port;
        EXPECT_TRUE(port.Open(sim->SlavePath())) << "the port is still held";
    }

    // The folder is declared before the simulator and is therefore destroyed after it, so the
    // directory with flash.bin outlasts the simulator that was given its path.
    TempFolder folder;
    std::unique_ptr<FlashSim> sim;
};

TEST_F(FlashDownloadTest, GeneratedImageIsProgrammedBitExactWithoutItsBlankBlocks) {
    // The ranges exclude their upper ends. They touch 146, 8 and 128 blocks; the erased run from
    // 0x400 to 0x47F takes 4 away from the first, which leaves 278 to be sent.
    const GeneratedImage image =
        MakeGeneratedImage(folder.Path(), {{0x0, 0x1230}, {0x4000, 0x4100}, {0x1F000, 0x20000}});
    // The image needs the srec_cat tool; the path comes back empty when that command fails.
    ASSERT_FALSE(image.kpgPath.empty()) << "srec_cat failed";
    Outcome outcome;
    Download(outcome, ReadProgramLines(image.kpgPath), CpuH8S2345);

    ASSERT_TRUE(outcome.ok) << (outcome.observer.errors.empty() ? ""
                                                                : outcome.observer.errors[0].first);
    EXPECT_EQ(outcome.observer.statusText, "DownLoad Completato con successo!!!");
    EXPECT_TRUE(outcome.observer.succeeded);
    EXPECT_EQ(sim->Ecu().Flash(), image.expected);
    EXPECT_EQ(ReadWholeFile(folder / "flash.bin"),
              std::string(image.expected.begin(), image.expected.end()));
    EXPECT_EQ(sim->Ecu().BlocksWritten(), image.nonBlankBlocks);
    // The overall progress runs over all 4096 blocks, blank ones included, unlike the count
    // checked below.
    EXPECT_EQ(outcome.observer.progressMaxSeen, 4096);
    // The programming's own count runs over the blocks sent only, one at a time.
    std::vector<std::pair<int, int>> counts;
    // The loop includes the upper end: a report of 0 done comes before the first block, so n
    // blocks give n + 1 pairs.
    for (int done = 0; done <= image.nonBlankBlocks; ++done)
        counts.emplace_back(done, image.nonBlankBlocks);
    EXPECT_EQ(outcome.observer.blocksProgrammed, counts);
}

TEST_F(FlashDownloadTest, ProgressLinesSettingsAndKernelLength) {
    Outcome outcome;
    Download(outcome, SmallProgram(), CpuH8S2345);
    ASSERT_TRUE(outcome.ok);

    std::vector<std::string> expected = {"Attuale baudrate : 38400", "Sincronizzazione : Ok!!!",
                                         "User Program Residente.", "Erasing..."};
    for (int s = 0; s < 16; ++s)
        expected.push_back("Sector n. " + std::to_string(s) + " deleted.");
    expected.push_back("Programming...");
    expected.push_back("DownLoading Programma terminato");
    // The whole list is compared, so an extra, missing or reordered line fails too.
    EXPECT_EQ(outcome.observer.progress, expected);
    EXPECT_TRUE(outcome.observer.stat.empty());
    EXPECT_EQ(outcome.settings.baudRate, 38400);
    EXPECT_EQ(outcome.sectors, 16);
    EXPECT_EQ(sim->Ecu().LengthBytes(), (std::vector<std::uint8_t>{0x05, 0xC2}));
    EXPECT_EQ(sim->Ecu().BlocksWritten(), 2);
    EXPECT_TRUE(sim->Ecu().Ended());
}

// What the erase loop shows for each kernel and where its reports begin.
struct EraseCase {
    const char* name;
    int cpu;
    int firstSector;
    std::vector<int> reported;
};

void PrintTo(const EraseCase& c, std::ostream* os) {
    *os << c.name;
}

// FlashDownloadTest already derives from ::testing::Test, so only the parameter interface is
// added; TestWithParam would bring in a second Test base.
class EraseTest : public FlashDownloadTest, public ::testing::WithParamInterface<EraseCase> {};

// The upper end is left out: Range(0, 16) gives sectors 0 to 15.
std::vector<int> Range(int from, int to) {
    std::vector<int> out;
    for (int i = from; i < to; ++i)
        out.push_back(i);
    return out;
}

TEST_P(EraseTest, ReportsEverySectorUpToTheLast) {
    const EraseCase& c = GetParam();
    Outcome outcome;
    Download(outcome, SmallProgram(), c.cpu,
             [&](FlashOptions& o) { o.faults.firstSector = c.firstSector; });
    ASSERT_TRUE(outcome.ok);
    std::vector<int> reported;
    for (const std::string& line : outcome.observer.progress) {
        int sector = -1;
        // sscanf returns 1 once the number is read, so "Erasing..." and the other progress lines
        // give 0 and are passed over.
        if (std::sscanf(line.c_str(), "Sector n. %d deleted.", &sector) == 1)
            reported.push_back(sector);
    }
    EXPECT_EQ(reported, c.reported);
    // The count comes from the kernel and not from the reports: with a first report of sector 15
    // one line is shown, yet the result is still the full number.
    EXPECT_EQ(outcome.sectors, KernelSectorCount(c.cpu));
}

INSTANTIATE_TEST_SUITE_P(Kernels, EraseTest,
                         ::testing::Values(EraseCase{"H8S2345", CpuH8S2345, 0, Range(0, 16)},
                                           EraseCase{"SH7044F", CpuSH7044F, 0, Range(0, 32)},
                                           EraseCase{"H83048", CpuH83048, 0, Range(0, 16)},
                                           EraseCase{"FirstReportSector15", CpuH8S2345, 15, {15}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FlashDownloadTest, CountReportGivesABlockLineAndTheBlockIsAccepted) {
    Outcome outcome;
    Download(outcome, SmallProgram(), CpuH8S2345,
             [](FlashOptions& o) { o.faults.reports[0x100] = 3; });
    ASSERT_TRUE(outcome.ok);
    // The line shows the block's address as six hex digits and then the reported count. Such a
    // report is not an error, so both blocks are still written.
    EXPECT_EQ(outcome.observer.stat, std::vector<std::string>{"BAdrr: 000100 : 3"});
    EXPECT_EQ(sim->Ecu().BlocksWritten(), 2);
}

TEST_F(FlashDownloadTest, BlankImageSendsOnlyTheEnd) {
    Outcome outcome;
    Download(outcome, {"S00600004844521B", "S9030000FC"}, CpuH8S2345);
    ASSERT_TRUE(outcome.ok);
    EXPECT_EQ(sim->Ecu().BlocksWritten(), 0);
    EXPECT_TRUE(sim->Ecu().Ended());
    // With nothing to send, the opening report of 0 out of 0 is the only one.
    EXPECT_EQ(outcome.observer.blocksProgrammed, (std::vector<std::pair<int, int>>{{0, 0}}));
}

// No simulator is needed, since the port name points to a file that was never created in the
// temporary folder. The observer must still be told of the end once.
TEST_F(FlashDownloadTest, PortThatCannotOpen) {
    RecordingObserver observer;
    SerialSettings settings;
    settings.portName = folder / "no-such-device";
    int sectors = 0;
    FlashDownload download(observer);
    EXPECT_FALSE(download.Run(SmallProgram(), CpuH8S2345, settings, sectors));
    ASSERT_EQ(observer.errors.size(), 1u);
    EXPECT_EQ(observer.errors[0].first,
              "COM Port opening Error. Retry.\n" + settings.portName +
                  ": There is no such device; check that the adapter is plugged in.");
    EXPECT_EQ(observer.ended, 1);
}

// Each misbehaviour of the boot mode or the kernel, and the one error it must end with.
struct FaultCase {
    const char* name;
    std::function<void(FlashOptions&)> setUp;
    // The CPU given to Run; setUp may give the simulator a different one.
    int cpu;
    std::string error;
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class FaultTest : public FlashDownloadTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FaultTest, EndsWithItsMessageAndTheAbortState) {
    const FaultCase& c = GetParam();
    Outcome outcome;
    Download(outcome, SmallProgram(), c.cpu, c.setUp);
    ExpectAborted(outcome, c.error);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultTest,
    ::testing::Values(
        FaultCase{"NoAnswerToZero", [](FlashOptions& o) { o.faults.noSyncAnswer = true; },
                  CpuH8S2345, "Error receiving 0x00 for autobudrate: Timeout. Check connection."},
        FaultCase{"WrongEchoTo55", [](FlashOptions& o) { o.faults.badSyncEcho = true; }, CpuH8S2345,
                  "Error 0x0000: Error receiving eco. Retry."},
        FaultCase{"EraseError", [](FlashOptions& o) { o.faults.eraseErrorSector = 3; }, CpuH8S2345,
                  "Error Deleting sector n. 3"},
        FaultCase{"RefusedF1", [](FlashOptions& o) { o.faults.refuseF1.insert(0x120); }, CpuH8S2345,
                  kRetry0006},
        FaultCase{"RefusedC", [](FlashOptions& o) { o.faults.refuseC.insert(0x100); }, CpuH8S2345,
                  kRetry0006},
        FaultCase{"RefusedF2", [](FlashOptions& o) { o.faults.refuseF2.insert(0x100); }, CpuH8S2345,
                  kRetry0006},
        FaultCase{"KernelStalls", [](FlashOptions& o) { o.faults.stallAfter = 1; }, CpuH8S2345,
                  kRetry0006},
        // The boot mode expects another CPU's kernel and never starts what it got.
        FaultCase{"KernelOfAnotherCpu", [](FlashOptions& o) { o.cpuCode = CpuSH7044F; }, CpuH8S2345,
                  "Error listening Start Comand"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FlashDownloadTest, ErrorAfterABlockReportClearsTheReportLines) {
    Outcome outcome;
    Download(outcome, SmallProgram(), CpuH8S2345, [](FlashOptions& o) {
        o.faults.reports[0x100] = 5;
        o.faults.refuseF1.insert(0x120);
    });
    // stat is empty again after the abort, so statEver is what proves that the line was shown
    // before it was cleared. The report at 0x100 has to come before the refusal at 0x120 for this.
    EXPECT_EQ(outcome.observer.statEver, std::vector<std::string>{"BAdrr: 000100 : 5"});
    ExpectAborted(outcome, kRetry0006);
}

} // namespace
