/*
 * Downloads programs to a simulated ECU over a serial line and compares what the user was told
 * with what the simulated flash then holds. Download() sets up and starts the simulator, runs
 * FlashDownload on its port and fills an Outcome; the simulator stays in the fixture so that a
 * test can question it afterwards. Failing runs share ExpectAborted, which checks the message, the
 * clean-up and the release of the port. Tables of rows cover the kernels' erase reports and the
 * faults by stage. The last test leaves the simulator out and times the port's receive on a silent
 * line.
 */
#include "flasher/FlashDownload.h"
#include "flasher/ComPort.h"
#include "flasher/ProgramFile.h"
#include "flasher/kernels/Kernels.h"
#include "platform/digest/Digest.h"
#include "platform/serial/SerialPort.h"
#include "tests/flasher/GeneratedImage.h"
#include "tests/flasher/RecordingObserver.h"
#include "tests/flasher/SRecordText.h"
#include "tests/support/ShorterTimeouts.h"
#include "tests/support/TempFolder.h"
#include "tools/ecusim/FlashSim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

using namespace flasher;
using namespace ecusim;
using namespace platform;

namespace {

const std::string kRetry0006 = "Error 0x0006: Error downloading user program. Retry.";

// Two blocks of data at 0x100 and 0x120 in an otherwise blank image.
std::vector<std::string> SmallProgram() {
    // Each record fills one 32-byte block, and 0x100 + 32 = 0x120, so the blocks adjoin. The fault
    // rows name these two addresses and expect two blocks to do; changing the program means
    // changing them too.
    return {"S00600004844521B", MakeSRecord("S1", 0x100, 2, Bytes(0x10, 32)),
            MakeSRecord("S1", 0x120, 2, Bytes(0x80, 32)), "S9030000FC"};
}

// Handed to Download by reference, since the observer is used throughout the run and `settings`
// and `sectors` are passed on to Run, which changes them.
struct Outcome {
    bool ok = false;
    RecordingObserver observer;
    SerialSettings settings;
    int sectors = 0;
    DownloadOutcome result;
};

class FlashDownloadTest : public ::testing::Test {
protected:
    // Runs a download of `lines` for `cpu` against a simulator set up by `setUp`.
    void Download(Outcome& outcome, const std::vector<std::string>& lines, int cpu,
                  const std::function<void(FlashOptions&)>& setUp = {}) {
        FlashOptions options;
        options.cpuCode = cpu;
        options.flashOut = folder / "flash.bin";
        // Runs after the defaults, so a row can override them: KernelOfAnotherCpu gives the
        // simulator another CPU while Run still gets `cpu`.
        if (setUp)
            setUp(options);
        sim = std::make_unique<FlashSim>(options);
        sim->Start();
        outcome.settings.portName = sim->SlavePath();
        // Starts low, so that the 38400 found in the settings after a good run must have been put
        // there by the download.
        outcome.settings.baudRate = 9600;
        FlashDownload download(outcome.observer);
        outcome.ok = download.Run(lines, cpu, outcome.settings, outcome.sectors);
        outcome.result = download.Outcome();
    }

    // After an error: one box of the text with its detail under it (a pattern), the exit
    // message shown then cleared, the lines and the port released.
    void ExpectAborted(const Outcome& outcome, const std::string& text,
                       const std::string& detail = {}, bool lineGone = false) {
        const RecordingObserver& o = outcome.observer;
        EXPECT_FALSE(outcome.ok);
        ASSERT_EQ(o.errors.size(), 1u);
        const std::string& box = o.errors[0].first;
        // Without a newline find() gives npos and substr() returns the whole box, so a message
        // without a detail is compared just the same.
        EXPECT_EQ(box.substr(0, box.find('\n')), text);
        if (!detail.empty()) {
            ASSERT_NE(box.find('\n'), std::string::npos) << box;
            // regex_match needs the pattern to cover the whole detail, not just a part, which is
            // why brackets and question marks are escaped in the rows.
            EXPECT_TRUE(std::regex_match(box.substr(box.find('\n') + 1), std::regex(detail)))
                << box;
        }
        EXPECT_EQ(o.errors[0].second, "Downloading...");
        ASSERT_GE(o.statusTexts.size(), 2u);
        // The last status text must be the empty one and the one before it the exit message, hence
        // the check that there are at least two.
        EXPECT_EQ(o.statusTexts[o.statusTexts.size() - 2], "Uscita in corso...");
        EXPECT_EQ(o.statusText, "");
        EXPECT_TRUE(o.progress.empty());
        EXPECT_TRUE(o.stat.empty());
        EXPECT_EQ(o.ended, 1);
        EXPECT_FALSE(o.succeeded);
        // The ending is told once, as the download keeps it.
        ASSERT_EQ(o.states.size(), 1u);
        EXPECT_EQ(o.states[0].StateText(), outcome.result.StateText());
        EXPECT_EQ(outcome.result.ending, DownloadOutcome::Ending::Failed);
        EXPECT_EQ(outcome.result.text, text);
        // After a hang-up there is no line left to open, so only the other rows can show that the
        // port was released.
        if (!lineGone) {
            SerialPort port;
            EXPECT_TRUE(port.Open(sim->SlavePath())) << "the port is still held";
        }
    }

    // Declared before `sim` and so destroyed after it: the folder that holds the simulator's flash
    // file is still there while the simulator shuts down.
    TempFolder folder;
    std::unique_ptr<FlashSim> sim;
};

TEST_F(FlashDownloadTest, GeneratedImageIsProgrammedBitExactWithoutItsBlankBlocks) {
    // The three ranges leave wide gaps. In blocks of 32 bytes they touch at most 146 + 8 + 128 =
    // 282 blocks, so most of the image is blank and must not be sent.
    const GeneratedImage image =
        MakeGeneratedImage(folder.Path(), {{0x0, 0x1230}, {0x4000, 0x4100}, {0x1F000, 0x20000}});
    ASSERT_FALSE(image.kpgPath.empty()) << "srec_cat failed";
    Outcome outcome;
    Download(outcome, ReadProgramLines(image.kpgPath), CpuH8S2345);

    ASSERT_TRUE(outcome.ok) << (outcome.observer.errors.empty() ? ""
                                                                : outcome.observer.errors[0].first);
    EXPECT_EQ(outcome.observer.statusText, "DownLoad Completato con successo!!!");
    EXPECT_TRUE(outcome.observer.succeeded);
    // Checked twice, in the simulator's memory and in the file it writes, so that neither can
    // differ unnoticed.
    EXPECT_EQ(sim->Ecu().Flash(), image.expected);
    EXPECT_EQ(ReadWholeFile(folder / "flash.bin"),
              std::string(image.expected.begin(), image.expected.end()));
    EXPECT_EQ(sim->Ecu().BlocksWritten(), image.nonBlankBlocks);
    // 0x20000 / 32 = 4096: the range of the progress bar spans the whole image, blank blocks
    // included, unlike the count checked below.
    EXPECT_EQ(outcome.observer.progressMaxSeen, 4096);
    // The programming's own count runs over the blocks sent only, one at a time.
    std::vector<std::pair<int, int>> counts;
    // Runs up to and including the total, so a report of zero comes before the first block: two
    // blocks would give (0, 2), (1, 2), (2, 2).
    for (int done = 0; done <= image.nonBlankBlocks; ++done)
        counts.emplace_back(done, image.nonBlankBlocks);
    EXPECT_EQ(outcome.observer.blocksProgrammed, counts);

    // One line after it: the blocks, the time and the CRC-32 of the image as programmed.
    const DownloadOutcome& r = outcome.result;
    EXPECT_EQ(r.ending, DownloadOutcome::Ending::Programmed);
    EXPECT_EQ(r.flash, FlashState::Programmed);
    EXPECT_EQ(r.ExitStatus(), 0);
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08X", static_cast<unsigned>(Crc32(image.expected)));
    // The time differs from run to run and is matched as a pattern, while the block count and the
    // CRC must be exact.
    EXPECT_TRUE(std::regex_match(r.StateText(),
                                 std::regex("Programmed " + std::to_string(image.nonBlankBlocks) +
                                            " blocks in [0-9]+\\.[0-9] s, image CRC-32 " + crc)))
        << r.StateText();
    ASSERT_EQ(outcome.observer.states.size(), 1u);
    EXPECT_EQ(outcome.observer.states[0].StateText(), r.StateText());
}

TEST_F(FlashDownloadTest, ProgressLinesSettingsAndKernelLength) {
    Outcome outcome;
    Download(outcome, SmallProgram(), CpuH8S2345);
    ASSERT_TRUE(outcome.ok);

    const BootKernel kernel = BootKernel::BuiltIn(CpuH8S2345);
    // The whole list is compared, so order matters and an extra line fails as well. The kernel's
    // line is asked of the kernel itself and follows it when it changes.
    std::vector<std::string> expected = {"Attuale baudrate : 38400", kernel.Summary(),
                                         "Sincronizzazione : Ok!!!", "User Program Residente.",
                                         "Erasing..."};
    for (int s = 0; s < 16; ++s)
        expected.push_back("Sector n. " + std::to_string(s) + " deleted.");
    expected.push_back("Programming...");
    expected.push_back("DownLoading Programma terminato");
    EXPECT_EQ(outcome.observer.progress, expected);
    EXPECT_EQ(outcome.result.kernel, kernel.Summary());
    EXPECT_TRUE(outcome.observer.stat.empty());
    EXPECT_EQ(outcome.settings.baudRate, 38400);
    EXPECT_EQ(outcome.sectors, 16);
    // The kernel's length with the high byte first: 0x05C2 is 5 * 256 + 194 = 1474, the same
    // number the KernelEchoDiffers row expects in its detail.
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

class EraseTest : public FlashDownloadTest, public ::testing::WithParamInterface<EraseCase> {};

// Half open: Range(0, 16) gives 0 to 15.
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
        // sscanf returns 1 only when a number was read after "Sector n. ", so lines such as
        // "Erasing..." are passed over.
        if (std::sscanf(line.c_str(), "Sector n. %d deleted.", &sector) == 1)
            reported.push_back(sector);
    }
    EXPECT_EQ(reported, c.reported);
    // The count is the kernel's own, however few sectors were reported: in FirstReportSector15 a
    // single line appears and the count is still that of the H8S2345 kernel.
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
    // The address is shown as six hexadecimal digits followed by the reported number. The report
    // is no refusal: the run succeeds and both blocks are written.
    EXPECT_EQ(outcome.observer.stat, std::vector<std::string>{"BAdrr: 000100 : 3"});
    EXPECT_EQ(sim->Ecu().BlocksWritten(), 2);
}

TEST_F(FlashDownloadTest, BlankImageSendsOnlyTheEnd) {
    Outcome outcome;
    // Without data records there is no block to send, yet the end request still goes out and the
    // programming count is told once, as 0 of 0.
    Download(outcome, {"S00600004844521B", "S9030000FC"}, CpuH8S2345);
    ASSERT_TRUE(outcome.ok);
    EXPECT_EQ(sim->Ecu().BlocksWritten(), 0);
    EXPECT_TRUE(sim->Ecu().Ended());
    EXPECT_EQ(outcome.observer.blocksProgrammed, (std::vector<std::pair<int, int>>{{0, 0}}));
}

TEST_F(FlashDownloadTest, PortThatCannotOpen) {
    // Calls Run directly, as no simulator is needed; ExpectAborted would not do here, because it
    // reopens the simulator's port.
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

// Each misbehaviour of the boot mode or the kernel, the one error it must end with, the detail
// under it (a pattern) and what the flash holds after it.
struct FaultCase {
    const char* name;
    std::function<void(FlashOptions&)> setUp;
    int cpu;
    std::string error;
    std::string detail;
    std::string state;
    int blocksDone = 0;
    std::optional<std::uint32_t> failedBlock = {};
    bool lineGone = false;
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class FaultTest : public FlashDownloadTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FaultTest, EndsWithItsMessageItsDetailAndTheFlashState) {
    const FaultCase& c = GetParam();
    Outcome outcome;
    Download(outcome, SmallProgram(), c.cpu, c.setUp);
    ExpectAborted(outcome, c.error, c.detail, c.lineGone);
    const DownloadOutcome& r = outcome.result;
    EXPECT_EQ(r.StateText(), c.state);
    // The expected flash state and exit status follow from the row's own text: 1 if the flash was
    // left untouched, 3 once erasing may have begun.
    const bool untouched = c.state.find("untouched") != std::string::npos;
    EXPECT_EQ(r.flash, untouched ? FlashState::Untouched : FlashState::Erased);
    EXPECT_EQ(r.ExitStatus(), untouched ? 1 : 3);
    EXPECT_EQ(r.blocksDone, c.blocksDone);
    // Two even where the run ended before the erase, since the blocks to do depend on the program
    // alone.
    EXPECT_EQ(r.blocksToDo, 2);
    EXPECT_EQ(r.failedBlock, c.failedBlock);
    EXPECT_EQ(sim->Ecu().BlocksWritten(), c.blocksDone);
}

// The kernel's byte at `index` with its lowest bit flipped, and as sent.
std::string FlippedKernelEcho(int index) {
    // Taken from the same image the download sends, so the expected text follows the kernel when
    // it changes. `index` must lie within the image.
    const std::uint8_t byte = BuildKernelImage(CpuH8S2345).Image()[static_cast<std::size_t>(index)];
    char text[64];
    // If 5A was sent, the text reads "was echoed as 5B where 5A was sent". It holds no character
    // special to a regular expression, so it can be joined to a pattern unescaped.
    std::snprintf(text, sizeof text, "was echoed as %02X where %02X was sent", byte ^ 1, byte);
    return text;
}

const std::string kUntouched = "The ECU's flash is untouched: the ECU keeps the program it had.";
// Ends each state in which the flash may have lost its program. It is compared as plain text,
// unlike kSilence below, which begins a pattern.
const std::string kWillNotStart = "the ECU will not start until a download succeeds. Keep it "
                                  "powered and in boot mode and download again.";
const std::string kSilence = "Nothing came in [0-9]+\\.[0-9] s where ";

// The rows follow the stages of a download: synchronising, kernel, start, erase, blocks, end.
// Counts follow from where the fault sits: an error at sector 3 leaves sectors 0 to 2 erased,
// hence "3 of 16", while a stall after four reports names sector 3 as the last and gives "4 of
// 16". Likewise a fault at block 0x120 leaves one block done, and one at 0x100 leaves none.
INSTANTIATE_TEST_SUITE_P(
    Faults, FaultTest,
    ::testing::Values(
        FaultCase{"NoAnswerToZero", [](FlashOptions& o) { o.faults.noSyncAnswer = true; },
                  CpuH8S2345, "Error receiving 0x00 for autobudrate: Timeout. Check connection.",
                  "Nothing came back \\([0-9]+ bytes? 00 sent in 10 s\\): is the ECU powered "
                  "and in boot mode, and the cable in\\?",
                  kUntouched},
        FaultCase{"WrongEchoTo55", [](FlashOptions& o) { o.faults.badSyncEcho = true; }, CpuH8S2345,
                  "Error 0x0000: Error receiving eco. Retry.",
                  "The boot mode answered 55 with AB where AA was awaited", kUntouched},
        FaultCase{"KernelLengthEchoDiffers", [](FlashOptions& o) { o.faults.badLengthEcho = true; },
                  CpuH8S2345, "Error 0x0002: Error receiving eco. Retry.",
                  "The ECU answered the kernel length with 05 C3 where 05 C2 was sent: is the CPU "
                  "right\\?",
                  kUntouched},
        FaultCase{"KernelEchoDiffers", [](FlashOptions& o) { o.faults.badKernelEcho = 37; },
                  CpuH8S2345, "Error 0x0003: Error downloading user program. Retry.",
                  "Kernel byte 37 of 1474 \\(address FFF425\\) " + FlippedKernelEcho(37),
                  kUntouched},
        // The boot mode expects another CPU's kernel and never starts what it got.
        FaultCase{"KernelOfAnotherCpu", [](FlashOptions& o) { o.cpuCode = CpuSH7044F; }, CpuH8S2345,
                  "Error listening Start Comand",
                  kSilence + "the start report 01 from the H8S2345 kernel was awaited: is the "
                             "CPU right\\?",
                  kUntouched},
        FaultCase{"EraseError", [](FlashOptions& o) { o.faults.eraseErrorSector = 3; }, CpuH8S2345,
                  "Error Deleting sector n. 3",
                  "The kernel reported 05 03: sector 3 of 16 could not be erased",
                  "The ECU's flash is partly erased (3 of 16 sectors): " + kWillNotStart},
        FaultCase{"KernelSilentOnceStarted", [](FlashOptions& o) { o.faults.eraseStallAfter = 0; },
                  CpuH8S2345, "Timeout Deleting sector n. 0",
                  "No erase report \\(04 or 05\\) came in 50 s after the kernel started",
                  "The ECU's flash may be partly erased: its kernel had begun to erase it, and " +
                      kWillNotStart},
        FaultCase{"KernelSilentAfterFourSectors",
                  [](FlashOptions& o) { o.faults.eraseStallAfter = 4; }, CpuH8S2345,
                  "Timeout Deleting sector n. 3",
                  "No erase report \\(04 or 05\\) came in 50 s after sector 3 of 16",
                  "The ECU's flash is partly erased (4 of 16 sectors): " + kWillNotStart},
        FaultCase{"NoEraseEnd", [](FlashOptions& o) { o.faults.noEraseEnd = true; }, CpuH8S2345,
                  "Error listening Deleting Ending",
                  "No erase end 04 came in 3 s after sector 15 of 16",
                  "The ECU's flash is erased and 0 of 2 blocks are programmed: " + kWillNotStart},
        FaultCase{"RefusedF1", [](FlashOptions& o) { o.faults.refuseF1.insert(0x120); }, CpuH8S2345,
                  kRetry0006, "Block 000120: The kernel refused it with F1",
                  "The ECU's flash is erased and 1 of 2 blocks are programmed: " + kWillNotStart, 1,
                  0x120},
        FaultCase{"RefusedC", [](FlashOptions& o) { o.faults.refuseC.insert(0x100); }, CpuH8S2345,
                  kRetry0006,
                  "Block 000100: The kernel refused it with 43 \\('C'\\): it did not accept the "
                  "block's checksum",
                  "The ECU's flash is erased and 0 of 2 blocks are programmed: " + kWillNotStart, 0,
                  0x100},
        FaultCase{"RefusedF2", [](FlashOptions& o) { o.faults.refuseF2.insert(0x100); }, CpuH8S2345,
                  kRetry0006, "Block 000100: The kernel refused it with F2 00 00 00 00",
                  "The ECU's flash is erased and 0 of 2 blocks are programmed: " + kWillNotStart, 0,
                  0x100},
        FaultCase{"KernelStalls", [](FlashOptions& o) { o.faults.stallAfter = 1; }, CpuH8S2345,
                  kRetry0006,
                  "Block 000120: " + kSilence +
                      "4B \\('K'\\), the answer to the write request was awaited",
                  "The ECU's flash is erased and 1 of 2 blocks are programmed: " + kWillNotStart, 1,
                  0x120},
        FaultCase{"LineHungUp", [](FlashOptions& o) { o.faults.closeAfter = 1; }, CpuH8S2345,
                  kRetry0006, "Block 000120: The line hung up.*",
                  "The ECU's flash is erased and 1 of 2 blocks are programmed: " + kWillNotStart, 1,
                  0x120, true},
        FaultCase{"NoAnswerToTheEnd", [](FlashOptions& o) { o.faults.noEndAnswer = true; },
                  CpuH8S2345, "Error 0x0007: Error downloading user program. Retry.",
                  kSilence + "45 \\('E'\\), the answer to the end request was awaited",
                  "The ECU's flash is erased and 2 of 2 blocks are programmed, but the kernel did "
                  "not confirm the end: " +
                      kWillNotStart,
                  2}),
    [](const auto& info) { return std::string(info.param.name); });

// An erase error is answered as it comes, not once the wait for a good report has run out.
TEST_F(FlashDownloadTest, AnEraseErrorEndsTheDownloadAtOnce) {
    Outcome outcome;
    outcome.observer = RecordingObserver(1000);
    const auto start = std::chrono::steady_clock::now();
    // Sector 0 fails, so no good report comes at all. The limit of 30 s lies between the 5 s of
    // the ending's pause and the 50 s that waiting for a good report would take.
    Download(outcome, SmallProgram(), CpuH8S2345,
             [](FlashOptions& o) { o.faults.eraseErrorSector = 0; });
    ExpectAborted(outcome, "Error Deleting sector n. 0",
                  "The kernel reported 05 00: sector 0 of 16 could not be erased");
    // The wait for a good report is 50 ticks of a second; the ending's pause is 5.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(outcome.result.message, DownloadMessage::SectorError);
}

TEST_F(FlashDownloadTest, ErrorAfterABlockReportClearsTheReportLines) {
    Outcome outcome;
    Download(outcome, SmallProgram(), CpuH8S2345, [](FlashOptions& o) {
        // The first block brings up a report line and the second is refused, so the download fails
        // with a line on show.
        o.faults.reports[0x100] = 5;
        o.faults.refuseF1.insert(0x120);
    });
    // `statEver` keeps what was shown at some time, and proves that the line did appear;
    // ExpectAborted then requires the current `stat` to be empty.
    EXPECT_EQ(outcome.observer.statEver, std::vector<std::string>{"BAdrr: 000100 : 5"});
    ExpectAborted(outcome, kRetry0006, "Block 000120: The kernel refused it with F1");
}

struct SilentReceiveCase {
    const char* name;
    const char* scale; // nullptr: the described time-outs
    int atLeastMs;
    int atMostMs;
};

void PrintTo(const SilentReceiveCase& row, std::ostream* out) {
    *out << row.name;
}

class SilentLineReceive : public ::testing::TestWithParam<SilentReceiveCase> {};

// A byte that never comes is read five times, each within 50 * 1 + 800 ms; shorter only when
// the test asks for it.
TEST_P(SilentLineReceive, WaitsOutFiveReads) {
    const SilentReceiveCase& c = GetParam();
    // Declared before the port, so the shorter times are in force when it opens and last until it
    // is closed. Left empty, it changes nothing.
    std::optional<ShorterTimeouts> shorter;
    if (c.scale)
        shorter.emplace(c.scale);
    // Nothing is written to the other end, so the port opens normally and then receives no byte.
    PtyPair pty;
    SerialSettings settings;
    settings.portName = pty.SlavePath();
    ComPort port(settings);
    ASSERT_EQ(port.Status(), 0);
    unsigned char byte = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(port.Receive(&byte, 1));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // Five reads of 50 * 1 + 800 = 850 ms make 4250 ms, and a tenth of that is 425 ms; returning
    // sooner would mean that a read was left out.
    EXPECT_GE(elapsed, std::chrono::milliseconds(c.atLeastMs));
    EXPECT_LT(elapsed, std::chrono::milliseconds(c.atMostMs));
}

// The upper limit of the second row is the lower limit of the first, so a scale that had no effect
// would fail the test.
INSTANTIATE_TEST_SUITE_P(Timeouts, SilentLineReceive,
                         ::testing::Values(SilentReceiveCase{"Described", nullptr, 4250, 12000},
                                           SilentReceiveCase{"Tenth", "0.1", 425, 4250}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
