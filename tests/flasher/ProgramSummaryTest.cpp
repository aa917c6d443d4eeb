// The summary of a program file against outside judges: srec_info for its ranges and bytes,
// srec_cat for the image's CRC-32 (itself checked against gzip's), sha256sum for the file.
#include "flasher/ProgramSummary.h"
#include "flasher/EFlashImage.h"
#include "flasher/HeadlessCheck.h"
#include "flasher/ProgramFileCheck.h"
#include "flasher/kernels/Kernels.h"
#include "tests/flasher/GeneratedImage.h"
#include "tests/flasher/SRecordText.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

using namespace flasher;

namespace {

// Status stays -1 when the shell could not be started or did not exit by itself, so a check
// against 0 fails in those cases too.
struct ShellRun {
    int status = -1;
    std::string output; // standard output only
};

// Runs the command through popen and gathers its output until end of file. Error output is not
// captured, so commands that would clutter the test log send it to /dev/null themselves.
ShellRun Shell(const std::string& command) {
    ShellRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[512];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.output.append(buffer, got);
    // pclose waits for the shell and returns a wait status, not an exit code. The code is taken
    // out only after a normal exit; an end by a signal becomes -1. For a pipeline the shell
    // reports the status of its last command.
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Single quotes keep spaces and shell characters in a path literal. The path itself must hold no
// single quote, which would end the quoting early.
std::string Quoted(const std::string& path) {
    return "'" + path + "'";
}

// Eight upper-case digits with leading zeros, the form AskTheTools gives its CRCs, so the two
// compare as text: 0x1A becomes 0000001A.
std::string Hex8(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value));
    return text;
}

// What the outside tools say of a program file.
struct ToolsView {
    std::vector<ProgramSummary::Range> ranges; // srec_info's
    // Sum of the lengths of the ranges above.
    std::size_t bytes = 0;
    std::string crc32;   // srec_cat's, over the image filled with 0xFF
    std::string gzipCrc; // gzip's of srec_cat's image
    std::string sha256;
    // Lines that begin with S1, S2 or S3; the header, count and end records are left out.
    std::size_t dataLines = 0;
    int nonBlankBlocks = 0; // of srec_cat's image
};

// Each value comes from a separate run of a tool on the same file, and none passes through the
// code under test. The image is left in tmp as image.bin and is overwritten by the next call,
// which is harmless because it is read back before returning.
ToolsView AskTheTools(const TempFolder& tmp, const std::string& path) {
    ToolsView view;
    const ShellRun info = Shell("srec_info " + Quoted(path) + " 2>/dev/null");
    EXPECT_EQ(info.status, 0);
    // The search for ranges starts at the data section, so nothing in the header text before it
    // can be taken for one. If the section is missing, find gives npos and substr throws, which
    // fails the test.
    const std::string data = info.output.substr(info.output.find("Data:"));
    const std::regex range(R"(([0-9A-F]+) - ([0-9A-F]+))");
    for (std::sregex_iterator it(data.begin(), data.end(), range), end; it != end; ++it) {
        const auto first = static_cast<std::uint32_t>(std::stoul((*it)[1], nullptr, 16));
        const auto last = static_cast<std::uint32_t>(std::stoul((*it)[2], nullptr, 16));
        view.ranges.push_back({first, last});
        // srec_info names the last address itself, not the one after it, hence the 1: 000100 -
        // 00011F is 0x20, or 32 bytes.
        view.bytes += last - first + 1;
    }

    // Gaps are filled before the CRC is taken, because it must cover the whole 128 KiB. srec_cat
    // puts the CRC, high byte first, at 0x20000 just behind the image; the second crop keeps those
    // four bytes alone and the offset moves them to 0. od and tr then turn them into eight
    // upper-case digits.
    const ShellRun crc = Shell("srec_cat " + Quoted(path) +
                               " -fill 0xFF 0 0x20000 -crop 0 0x20000 -crc32-b-e 0x20000 -crop "
                               "0x20000 0x20004 -offset -0x20000 -o - -binary 2>/dev/null | "
                               "od -An -tx1 | tr -d ' \\n' | tr a-f A-F");
    EXPECT_EQ(crc.status, 0);
    view.crc32 = crc.output;

    const std::string image = tmp / "image.bin";
    // The same filled image as above, written out for gzip and for the count of blocks.
    EXPECT_EQ(Shell("srec_cat " + Quoted(path) + " -fill 0xFF 0 0x20000 -o " + Quoted(image) +
                    " -binary 2>/dev/null")
                  .status,
              0);
    // gzip ends its stream with the CRC-32 of what it packed, least significant byte first.
    const ShellRun gzip =
        Shell("gzip -c " + Quoted(image) + " | tail -c 8 | head -c 4 | od -An -tx1");
    // od prints the bytes in file order, so each is put in front of those already read to turn the
    // order round: 26 39 f4 cb becomes cbf43926, and the loop below makes it CBF43926.
    std::istringstream bytes(gzip.output);
    std::string byte;
    while (bytes >> byte)
        view.gzipCrc = byte + view.gzipCrc;
    for (char& c : view.gzipCrc)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    const std::string flash = ReadWholeFile(image);
    EXPECT_EQ(flash.size(), 0x20000u);
    // The image is 4096 blocks of 32 bytes. One byte other than 0xFF is enough to make a block
    // count, so data that consists of 0xFF alone adds nothing.
    for (std::size_t block = 0; block + 32 <= flash.size(); block += 32)
        if (flash.substr(block, 32) != std::string(32, '\xFF'))
            ++view.nonBlankBlocks;

    // sha256sum prints the digest and then the path; cut keeps the digest, and tr drops the line
    // end that would spoil the comparison.
    view.sha256 = Shell("sha256sum " + Quoted(path) + " | cut -d' ' -f1 | tr -d '\\n'").output;
    view.dataLines = std::stoul(Shell("grep -c '^S[123]' " + Quoted(path)).output);
    return view;
}

// The tests that need the outside tools use this fixture. A failed assertion in SetUp keeps the
// test body from running, so a missing tool shows as one clear message.
class ProgramSummaryTools : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Shell("command -v srec_cat && command -v srec_info && command -v sha256sum "
                        ">/dev/null")
                      .status,
                  0)
            << "srec_cat/srec_info missing: scripts/setup installs the srecord package";
    }
};

// Runs the sample and four generated files through both ProgramSummary and AskTheTools and
// compares every value the tools can give.
TEST_F(ProgramSummaryTools, TheSampleAndSrecCatFilesAsTheToolsSeeThem) {
    TempFolder tmp;
    struct Source {
        const char* what;
        std::string path;
        int nonBlankBlocks; // -1: not known beforehand
    };
    std::vector<Source> sources = {{"the sample", FLASHER_SAMPLE_KPG, -1}};
    // Each pair is a first address and the address after the last. The layouts cover both ends of
    // the image, a full image, a single byte, and two ranges that touch at 0x30 and must be
    // reported as one, 000010 to 00004F.
    const std::vector<std::vector<std::pair<unsigned, unsigned>>> layouts = {
        {{0x0, 0x600}, {0x1FFC0, 0x20000}},
        {{0x0, 0x20000}},
        {{0x8000, 0x8001}},
        {{0x10, 0x30}, {0x30, 0x50}, {0x1000, 0x1400}, {0x1FFFF, 0x20000}},
    };
    // Each layout gets its own folder so that the generated files do not overwrite one another.
    // The folders are held until the end of the test because sources keeps paths into them.
    std::vector<std::unique_ptr<TempFolder>> folders;
    for (const auto& layout : layouts) {
        folders.push_back(std::make_unique<TempFolder>());
        const GeneratedImage image = MakeGeneratedImage(folders.back()->Path(), layout);
        ASSERT_FALSE(image.kpgPath.empty()) << "srec_cat failed";
        sources.push_back({"a file made by srec_cat", image.kpgPath, image.nonBlankBlocks});
    }

    for (const Source& source : sources) {
        SCOPED_TRACE(source.path);
        // The kernel size and sector count only affect the times, which this test does not look
        // at.
        const ProgramSummary summary = ProgramSummary::Of(source.path, 1474, 16);
        const ToolsView tools = AskTheTools(tmp, source.path);
        // The judge is checked first: if the two outside CRCs disagree, the next comparison proves
        // nothing.
        EXPECT_EQ(tools.crc32, tools.gzipCrc) << "srec_cat's CRC-32 is not zlib's";
        EXPECT_EQ(Hex8(summary.Crc32()), tools.crc32);
        EXPECT_EQ(summary.Ranges(), tools.ranges);
        EXPECT_EQ(summary.DataBytes(), tools.bytes);
        EXPECT_EQ(summary.Sha256(), tools.sha256);
        EXPECT_EQ(summary.DataRecords(), tools.dataLines);
        EXPECT_EQ(summary.NonBlankBlocks(), tools.nonBlankBlocks);
        // For generated files the count is also known from how they were made, which gives a
        // second judge besides the tools.
        if (source.nonBlankBlocks >= 0) {
            EXPECT_EQ(summary.NonBlankBlocks(), source.nonBlankBlocks);
        }
    }
}

TEST_F(ProgramSummaryTools, LinesOfAFileMadeByHand) {
    TempFolder tmp;
    const std::string path = tmp / "p.kpg";
    // Out of order, two lines that join, and a line of 0xFF: covered, yet its block is blank.
    WriteWholeFile(path, "S00600004844521B\r\n" + MakeSRecord("S1", 0x200, 2, {1, 2, 3, 4}) +
                             "\r\n" + MakeSRecord("S1", 0x100, 2, Bytes(0x10, 16)) + "\r\n" +
                             MakeSRecord("S1", 0x110, 2, Bytes(0x20, 16)) + "\r\n\r\n" +
                             MakeSRecord("S2", 0x1FFF0, 3, std::vector<std::uint8_t>(16, 0xFF)) +
                             "\r\nS5030004F8\r\nS9030000FC\r\n");
    const ToolsView tools = AskTheTools(tmp, path);
    const ProgramSummary summary = ProgramSummary::Of(path, 1474, 16);
    // Seven lines are the header, four data lines, the count and the end record; the empty line is
    // not counted. The data is 4 + 16 + 16 + 16 = 52 bytes. The lines at 0x100 and 0x110 join into
    // one range, and the ranges come out in address order although the file has 0x200 first.
    // Blocks 8 and 16 hold data.
    const std::vector<std::string> expected = {
        "Program file \"" + path + "\"",
        "S-record lines: 7",
        "Data records: 4",
        "Data bytes in the image: 52",
        "Address ranges: 000100-00011F, 000200-000203, 01FFF0-01FFFF",
        "Non-blank blocks: 2 of 4096",
        "SHA-256 of the file: " + tools.sha256,
        "CRC-32 of the 128 KiB image: " + tools.crc32,
        // (2 + 1474) bytes each way, 10 bits each: 29520 bits, 3.075 s.
        "Time on the wire at 9600 baud (boot kernel of 1474 bytes): 3.1 s",
        // 16 x 3 + 2 x 41 + 3 = 133 bytes: 34.6 ms, a tenth begun.
        "Time on the wire at 38400 baud (16 sectors erased, 2 blocks programmed): 0.1 s",
    };
    EXPECT_EQ(summary.Lines(), expected);
}

// Checks the byte counts and the printed times against figures worked out by hand. Times are
// rounded up to the next tenth of a second, and an exact tenth stays as it is.
TEST_F(ProgramSummaryTools, TimeOnTheWire) {
    TempFolder tmp;
    // Every block of the image but the four that GeneratedImage leaves erased.
    const GeneratedImage full = MakeGeneratedImage(tmp.Path(), {{0x0, 0x20000}});
    ASSERT_FALSE(full.kpgPath.empty()) << "srec_cat failed";
    // The figures below are worked out for 4092 blocks, so another count would make them
    // meaningless.
    ASSERT_EQ(full.nonBlankBlocks, 4092);
    const std::string one = tmp / "one.kpg";
    // One byte at address 0 makes block 0 the only one to be programmed.
    WriteWholeFile(one, MakeSRecord("S1", 0, 2, {0}) + "\n");
    const struct {
        std::string path;
        int kernelBytes;
        int sectors;
        std::uint64_t bootBytes;
        std::uint64_t kernelBytesOnWire;
        std::string blocks;
        std::string boot;
        std::string kernel;
    } cases[] = {
        // 4092 x 41 + 16 x 3 + 3 = 167823 bytes: 43.70 s.
        {full.kpgPath, 1474, 16, 2952, 167823, "4092 blocks", "3.1 s", "43.8 s"},
        {full.kpgPath, 1474, 32, 2952, 167871, "4092 blocks", "3.1 s", "43.8 s"},
        // 2 x (2 + 4094) = 8192 bytes: 8.533 s; 32 x 3 + 41 + 3 = 140 bytes.
        {one, 4094, 32, 8192, 140, "1 block", "8.6 s", "0.1 s"},
        // 2 x (2 + 718) = 1440 bytes: exactly 1.5 s.
        {one, 718, 16, 1440, 92, "1 block", "1.5 s", "0.1 s"},
    };
    // Sixteen more sectors add 16 x 3 = 48 bytes, 167823 to 167871, too few to change the printed
    // tenth: 43.70 s and 43.72 s both give 43.8 s.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " " + std::to_string(c.kernelBytes) + " " +
                     std::to_string(c.sectors));
        const ProgramSummary summary = ProgramSummary::Of(c.path, c.kernelBytes, c.sectors);
        EXPECT_EQ(summary.BootWireBytes(), c.bootBytes);
        EXPECT_EQ(summary.KernelWireBytes(), c.kernelBytesOnWire);
        const std::vector<std::string> lines = summary.Lines();
        // Must stop the test on failure, since the lines are indexed below.
        ASSERT_EQ(lines.size(), 10u);
        EXPECT_EQ(lines[8], "Time on the wire at 9600 baud (boot kernel of " +
                                std::to_string(c.kernelBytes) + " bytes): " + c.boot);
        EXPECT_EQ(lines[9], "Time on the wire at 38400 baud (" + std::to_string(c.sectors) +
                                " sectors erased, " + c.blocks + " programmed): " + c.kernel);
    }
}

TEST(ProgramSummary, ManyRangesAreCounted) {
    TempFolder tmp;
    std::string text;
    // Single bytes at the even addresses 0 to 38: the gaps between them keep the 20 ranges from
    // joining.
    for (std::uint32_t at = 0; at < 40; at += 2)
        text += MakeSRecord("S1", at, 2, {0x55}) + "\n";
    WriteWholeFile(tmp / "p.kpg", text);
    const ProgramSummary summary = ProgramSummary::Of(tmp / "p.kpg", 1474, 16);
    ASSERT_EQ(summary.Ranges().size(), 20u);
    std::string shown;
    // The first 16 ranges start at 0 to 30. A range of one byte is shown with the same address
    // twice, as in 000002-000002.
    for (std::uint32_t at = 0; at < 32; at += 2) {
        char range[32];
        std::snprintf(range, sizeof range, "%s%06X-%06X", at == 0 ? "" : ", ", at, at);
        shown += range;
    }
    EXPECT_EQ(summary.Lines()[4], "Address ranges: 20, the first 16: " + shown);
    EXPECT_EQ(summary.DataBytes(), 20u);
    // Addresses 0 to 30 fall in block 0 and 32 to 38 in block 1.
    EXPECT_EQ(summary.NonBlankBlocks(), 2);
}

// The summary must refuse a file with the very message that ProgramFileCheck::Load gives. The
// count record here claims two data records where there is one.
TEST(ProgramSummary, ARefusedFileIsRefusedAsTheDownloadRefusesIt) {
    TempFolder tmp;
    const std::string path = tmp / "p.kpg";
    WriteWholeFile(path, MakeSRecord("S1", 0x100, 2, {1}) + "\nS5030002FA\n");
    std::string refusal;
    // Were the file accepted, refusal would stay empty and the comparison below would fail.
    try {
        ProgramFileCheck::Load(path);
    } catch (const EFlashImage& e) {
        refusal = e.Message();
    }
    EXPECT_EQ(refusal, "File \"" + path +
                           "\", line 2: S5 counts 2 data records, the file has 1 "
                           "before it");
    try {
        ProgramSummary::Of(path, 1474, 16);
        // Reached only if no exception came.
        ADD_FAILURE() << "summed up";
    } catch (const EFlashImage& e) {
        EXPECT_EQ(e.Message(), refusal);
    }
}

// For every CPU, a good file gives 0 with the summary on the output stream alone, and a refused
// one gives 2 with the message on the error stream alone.
TEST(HeadlessCheck, PrintsTheSummaryOrTheRefusal) {
    TempFolder tmp;
    const std::string good = tmp / "good.kpg", bad = tmp / "bad.kpg";
    // 32 bytes from 0x100 fill exactly block 8, hence the one block programmed expected below.
    WriteWholeFile(good, MakeSRecord("S1", 0x100, 2, Bytes(0, 32)) + "\n");
    WriteWholeFile(bad, MakeSRecord("S1", 0x100, 2, Bytes(0, 32)) + "\nS4030000FC\n");
    const std::string refusal = "File \"" + bad + "\", line 2: S4 is a reserved record type\n";
    for (int cpu = 0; cpu < CpuCount; ++cpu) {
        SCOPED_TRACE(KernelFor(cpu).name);
        const int kernelBytes = BuildKernelImage(cpu).ImageLength();
        const BootKernel kernel = BootKernel::BuiltIn(cpu);
        std::string summary;
        for (const std::string& line :
             ProgramSummary::Of(good, ProgramFileCheck::Load(good), kernel).Lines())
            summary += line + "\n";
        // Which kernel the download would send, before the time it takes.
        EXPECT_NE(summary.find(kernel.Summary() + "\nTime on the wire at 9600 baud"),
                  std::string::npos)
            << summary;
        // The CPU's own kernel and sectors, not another's.
        EXPECT_NE(summary.find("(boot kernel of " + std::to_string(kernelBytes) + " bytes)"),
                  std::string::npos)
            << summary;
        EXPECT_NE(summary.find(" baud (" + std::to_string(KernelSectorCount(cpu)) +
                               " sectors erased, 1 block programmed)"),
                  std::string::npos)
            << summary;

        std::ostringstream out, err;
        EXPECT_EQ(RunHeadlessCheck(good, cpu, "", out, err), 0);
        EXPECT_EQ(out.str(), summary);
        EXPECT_EQ(err.str(), "");

        std::ostringstream refusedOut, refusedErr;
        EXPECT_EQ(RunHeadlessCheck(bad, cpu, "", refusedOut, refusedErr), 2);
        EXPECT_EQ(refusedOut.str(), "");
        EXPECT_EQ(refusedErr.str(), refusal);
    }
    // A kernels folder without the CPU's file is refused as the download refuses it.
    std::ostringstream out, err;
    // The temporary folder holds only the two program files, so it serves as a kernels folder that
    // lacks this CPU's file.
    EXPECT_EQ(RunHeadlessCheck(good, CpuH8S2345, tmp.Path(), out, err), 2);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "Kernel folder \"" + tmp.Path() + "\" holds no H8S2345.kpg\n");
}

} // namespace
