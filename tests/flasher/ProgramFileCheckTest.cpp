/*
 * Checks how S-record program files are accepted or refused before a download. Fault() judges one
 * line and returns an empty text when it is acceptable, while the same object remembers whether
 * any data so far falls in the image that starts at its base address. Load() reads a whole file,
 * drops blank lines and throws EFlashImage with the file's name for a bad line or a file that is
 * too big. The built-in kernels go through the same check, each against its own base address.
 */
#include "flasher/ProgramFileCheck.h"
#include "flasher/EFlashImage.h"
#include "flasher/kernels/Kernels.h"
#include "tests/flasher/SRecordText.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace flasher;
using namespace platform;

namespace {

TEST(ProgramFileCheck, EachLineFault) {
    // Count 0x13 = 19: 2 address bytes, 16 data bytes and 1 checksum. With the type and the count
    // that makes 4 + 2 * 19 = 42 characters, the length that the truncated and overlong cases are
    // measured against.
    const std::string good = MakeSRecord("S1", 0x0100, 2, Bytes(1, 16));
    // Character positions count from 1. Where two faults could apply, the text pins which is
    // reported: S1020000FD has 10 characters where its count asks for 8, yet the complaint is
    // about the count. A checksum is the complement of the sum of the bytes from the count on, so
    // 04 + 00 + 00 + AB = AF gives 50.
    const struct {
        const char* what;
        std::string line;
        std::string fault; // empty: accepted
    } cases[] = {
        {"S1 with data", good, ""},
        {"S2 and S3", MakeSRecord("S2", 0x1FF00, 3, Bytes(7, 4)) + "", ""},
        {"S3", MakeSRecord("S3", 0x10, 4, {0xFF}), ""},
        {"S1 without data bytes", "S1030010EC", ""},
        {"lower-case hex", "S1061a2bab0cfeff", ""},
        {"empty", "", ""},
        {"blanks and tabs", " \t ", ""},
        // Records the download does not program pass as it reads them.
        {"S0 with any text", "S0 build of today", ""},
        {"S5 count", "S5030004F8", ""},
        {"S9 with a bad checksum", "S9030000FF", ""},
        {"text", "Hello", "not an S-record"},
        {"lower-case s1", "s1130000285F245F2212226A000424290008237C2A", "not an S-record"},
        {"S without a digit", "SX0300", "not an S-record"},
        {"blank before the type", " " + good, "not an S-record"},
        {"a single S", "S", "not an S-record"},
        {"non-hex in the data", "S1040000G04F", "character 9 is not a hex digit"},
        {"trailing blank", good + " ", "character 43 is not a hex digit"},
        {"CR inside", "S104\r0000AB4F", "character 5 is not a hex digit"},
        {"no count", "S1", "the line ends before its count"},
        {"half a count", "S11", "the line ends before its count"},
        {"truncated", good.substr(0, 30), "30 characters where its count 13 wants 42"},
        {"a byte too many", good.substr(0, 40) + "00" + good.substr(40),
         "44 characters where its count 13 wants 42"},
        {"count below the address", "S1020000FD",
         "count 02 leaves no room for the address and "
         "the checksum"},
        {"S3 count below the address", "S304000000FB",
         "count 04 leaves no room for the address and the checksum"},
        {"odd length", "S30500000000FA0", "15 characters where its count 05 wants 14"},
        {"bad checksum", good.substr(0, 40) + "00",
         "checksum 00 where the line's bytes give " + good.substr(40)},
        {"bad checksum, lower-case", "S1040000ab4e", "checksum 4E where the line's bytes give 50"},
    };
    for (const auto& c : cases) {
        // A new object for each line, since a check carries state from one line to the next.
        ProgramFileCheck check;
        EXPECT_EQ(check.Fault(c.line), c.fault) << c.what;
    }
}

TEST(ProgramFileCheck, DataMustReachTheImage) {
    const struct {
        const char* what;
        // Address of the image's first byte. The image is 0x20000 bytes long, so with base 0 the
        // last address in it is 0x1FFFF.
        std::uint32_t base;
        std::vector<std::string> lines;
        bool hasData;
    } cases[] = {
        {"last byte of the image", 0, {MakeSRecord("S2", 0x1FFFF, 3, {0x12})}, true},
        {"first byte past it", 0, {MakeSRecord("S2", 0x20000, 3, {0x12})}, false},
        {"a line that starts inside", 0, {MakeSRecord("S2", 0x1FFF0, 3, Bytes(0, 32))}, true},
        {"far above", 0, {MakeSRecord("S3", 0xFFFFF000, 4, {0x12})}, false},
        {"no data bytes", 0, {"S1030010EC", "S9030000FC"}, false},
        {"only header and end", 0, {"S00600004844521B", "S9030000FC"}, false},
        {"below the base", 0xFFF400, {MakeSRecord("S2", 0xFFF3FF, 3, {0x12})}, false},
        {"at the base", 0xFFF400, {MakeSRecord("S2", 0xFFF400, 3, {0x12})}, true},
    };
    // Being out of the image is not a line fault: every line here is accepted, and HasImageData()
    // alone tells the cases apart. The 32 bytes at 0x1FFF0 run 16 bytes past the end, but a part
    // inside is enough.
    for (const auto& c : cases) {
        ProgramFileCheck check(c.base);
        for (const std::string& line : c.lines)
            ASSERT_EQ(check.Fault(line), "") << c.what << ": " << line;
        EXPECT_EQ(check.HasImageData(), c.hasData) << c.what;
    }
}

TEST(ProgramFileCheck, TheKernelsPass) {
    for (int cpu = 0; cpu < CpuCount; ++cpu) {
        // The base has to be the kernel's own, or its data could fall outside the image and
        // HasImageData() would be false.
        ProgramFileCheck check(KernelBaseAddress(cpu));
        for (const std::string& line : KernelLines(cpu))
            EXPECT_EQ(check.Fault(line), "") << KernelFor(cpu).name << ": " << line;
        EXPECT_TRUE(check.HasImageData()) << KernelFor(cpu).name;
    }
}

TEST(ProgramFileCheck, LoadKeepsTheLinesButTheBlankOnes) {
    TempFolder tmp;
    const std::string data = MakeSRecord("S1", 0x10, 2, {0xAA});
    // Mixes CR LF, LF and a lone CR as line ends, and leaves the last line without one.
    WriteWholeFile(tmp / "p.kpg", "S00600004844521B\r\n\r\n  \n" + data + "\rS9030000FC");
    const ProgramLines lines = ProgramFileCheck::Load(tmp / "p.kpg");
    ASSERT_EQ(lines.Size(), 3u);
    EXPECT_EQ(lines[0], "S00600004844521B");
    EXPECT_EQ(lines[1], data);
    EXPECT_EQ(lines[2], "S9030000FC");

    // Line numbers count the blank lines.
    WriteWholeFile(tmp / "q.kpg", data + "\n\n\n" + "S1040000AB00\n");
    try {
        ProgramFileCheck::Load(tmp / "q.kpg");
        ADD_FAILURE() << "accepted";
    } catch (const EFlashImage& e) {
        EXPECT_EQ(e.Message(), "File \"" + tmp / "q.kpg" +
                                   "\", line 4: checksum 00 where the line's bytes give 50");
    }
}

TEST(ProgramFileCheck, SizeLimit) {
    TempFolder tmp;
    const std::string data = MakeSRecord("S1", 0x10, 2, {0xAA}) + "\n";
    const std::size_t limit = ProgramFileCheck::MaxFileSize;
    // Exactly at the limit. The padding is line breaks, which are dropped as blank lines, so one
    // line remains.
    WriteWholeFile(tmp / "full.kpg", data + std::string(limit - data.size(), '\n'));
    EXPECT_EQ(ProgramFileCheck::Load(tmp / "full.kpg").Size(), 1u);

    WriteWholeFile(tmp / "over.kpg", data + std::string(limit - data.size() + 1, '\n'));
    // A device has no size to look at: the limit holds while it is read.
    for (const std::string& path : {tmp / "over.kpg", std::string("/dev/zero")}) {
        // /dev/zero never ends, so Load has to stop by itself once it has read past the limit.
        // ADD_FAILURE records a failure if no exception comes.
        try {
            ProgramFileCheck::Load(path);
            ADD_FAILURE() << "accepted " << path;
        } catch (const EFlashImage& e) {
            EXPECT_EQ(e.Message(), "File \"" + path +
                                       "\" is over 4 MiB: too big for a program of the 128 KiB "
                                       "image");
        }
    }
}

} // namespace
