// Kernel files good and broken, read from real files; srec_cat writes the makers' kind.
#include "flasher/kernels/KernelFile.h"

#include "flasher/kernels/BootKernel.h"
#include "flasher/kernels/EKernel.h"
#include "flasher/kernels/Kernels.h"
#include "tests/flasher/SRecordText.h"
#include "tests/flasher/kernels/SrecCatKernel.h"
#include "tests/support/LineText.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace flasher;

namespace {

using Lines = std::vector<std::string>;

// Returns the lines by value, so a test can edit its own set.
Lines BuiltIn(int cpu) {
    return KernelLines(cpu);
}

Lines With(Lines lines, std::size_t index, const std::string& line) {
    lines[index] = line;
    return lines;
}

Lines Inserted(Lines lines, std::size_t index, const std::string& line) {
    lines.insert(lines.begin() + static_cast<long>(index), line);
    return lines;
}

// The lines after it move up, so what stood at `index` + 1 is now found at `index`.
Lines Erased(Lines lines, std::size_t index) {
    lines.erase(lines.begin() + static_cast<long>(index));
    return lines;
}

// An SH kernel of `lines` full 16-byte S3 lines from FFFFF000, between its S0 and S7 lines;
// `more` goes before the S7 line.
Lines ShKernel(int lines, const Lines& more = {}) {
    Lines out = {MakeSRecord("S0", 0, 2, {'S', 'H'})};
    for (int i = 0; i < lines; ++i)
        out.push_back(MakeSRecord("S3", 0xFFFFF000u + 16u * static_cast<unsigned>(i), 4,
                                  Bytes(static_cast<std::uint8_t>(i), 16)));
    out.insert(out.end(), more.begin(), more.end());
    out.push_back(MakeSRecord("S7", 0xFFFFF000u, 4, {}));
    return out;
}

// The same for an H8S2345 kernel of S2 lines from FFF400.
Lines H8Kernel(int lines, const Lines& more = {}) {
    // Addresses are three bytes here, so the top is FFFFFF. 192 lines reach it exactly: FFF400 +
    // 192 * 16 = 1000000 hex. With 191 lines the next free address is FFFFF0.
    Lines out = {MakeSRecord("S0", 0, 2, {'H', '8'})};
    for (int i = 0; i < lines; ++i)
        out.push_back(MakeSRecord("S2", 0xFFF400u + 16u * static_cast<unsigned>(i), 3,
                                  Bytes(static_cast<std::uint8_t>(i), 16)));
    out.insert(out.end(), more.begin(), more.end());
    out.push_back(MakeSRecord("S8", 0xFFF400u, 3, {}));
    return out;
}

// Lowers the hex digits only: the S is put back because a lower-case type is refused as no
// S-record. The line must not be empty.
std::string Lower(std::string line) {
    std::transform(line.begin(), line.end(), line.begin(),
                   [](char c) { return static_cast<char>(std::tolower(c)); });
    line[0] = 'S';
    return line;
}

// The error, or empty when the file is accepted.
std::string Read(const std::string& path, int cpu) {
    // Only EKernel becomes text. Another exception leaves this function and fails the test, so a
    // wrong kind of error is not taken for a refusal.
    try {
        KernelFile::Read(path, cpu);
        return {};
    } catch (const EKernel& e) {
        return e.Message();
    }
}

// `text` is the whole file as written and `lines` what must be read from it, without line ends,
// blank lines or marks. `bytes` counts the data bytes of the data lines, not the file's size.
struct Accepted {
    const char* what;
    int cpu;
    std::string text;
    Lines lines;
    std::size_t bytes;
};

TEST(KernelFile, AcceptsKernelsInEveryEndingAndAtTheTopOfTheAddressSpace) {
    const Lines h8 = BuiltIn(CpuH8S2345);
    Lines lowered = h8;
    // The same lowered lines are expected back: Lines() gives a line as the file spells it, and
    // does not turn its digits to upper case.
    lowered[5] = Lower(lowered[5]);
    // The two top-of-memory rows end on the last address itself: 256 lines of 16 bytes make 4096
    // from FFFFF000, and 192 make 3072 from FFF400. The CR LF row breaks the text after 40 lines
    // to put in an empty line and one of a blank and a tab, neither of which shows in the expected
    // lines.
    const Accepted table[] = {
        {"the built-in lines, LF", CpuH8S2345, LineText(h8), h8, 1474},
        {"CR LF, a byte-order mark, blank lines and a final 0x1A", CpuH8S2345,
         "\xEF\xBB\xBF" + LineText(Lines(h8.begin(), h8.begin() + 40), "\r\n") + "\r\n \t\r\n" +
             LineText(Lines(h8.begin() + 40, h8.end()), "\r\n") + "\x1A",
         h8, 1474},
        {"a 0x1A padded with more and line ends", CpuH8S2345, LineText(h8) + "\x1A\x1A\r\n", h8,
         1474},
        {"CR alone, the last line unended", CpuH8S2345,
         LineText(Erased(h8, h8.size() - 1), "\r") + h8.back(), h8, 1474},
        {"lower-case hex", CpuH8S2345, LineText(lowered), lowered, 1474},
        {"one byte",
         CpuH8S2345,
         LineText({h8.front(), MakeSRecord("S2", 0xFFF400, 3, {0x5A}), h8.back()}),
         {h8.front(), MakeSRecord("S2", 0xFFF400, 3, {0x5A}), h8.back()},
         1},
        {"an SH kernel up to FFFFFFFF", CpuSH7044, LineText(ShKernel(256)), ShKernel(256), 4096},
        {"an H8 kernel up to FFFFFF", CpuH8S2345, LineText(H8Kernel(192)), H8Kernel(192), 3072},
    };
    TempFolder tmp;
    for (const Accepted& c : table) {
        SCOPED_TRACE(c.what);
        const std::string path = tmp / "kernel.kpg";
        // The rows share one path, so the old file goes first and each row is written to a new
        // one.
        std::filesystem::remove(path);
        WriteWholeFile(path, c.text);
        KernelFile kernel = KernelFile::Read(path, c.cpu);
        EXPECT_EQ(kernel.Lines(), c.lines);
        EXPECT_EQ(kernel.KernelBytes(), c.bytes);
        // Bytes() gives the file untouched, with the marks, blank lines and line ends that Lines()
        // leaves out.
        EXPECT_EQ(kernel.Bytes(), c.text);
    }
}

TEST(KernelFile, EveryBuiltInKernelPassesItsOwnCpusCheckAndNoOther) {
    TempFolder tmp;
    for (int cpu = 0; cpu < CpuCount; ++cpu) {
        SCOPED_TRACE(KernelFor(cpu).name);
        const std::string path = tmp / KernelFile::NameFor(cpu);
        WriteWholeFile(path, LineText(BuiltIn(cpu)));
        EXPECT_EQ(Read(path, cpu), "");
        for (int other = 0; other < CpuCount; ++other) {
            // The reading check is only expected to tell CPUs apart by base address and end line
            // type. Where both agree, one CPU's kernel may well be accepted for the other, so
            // nothing is asked of such pairs. A CPU paired with itself is left out the same way.
            const bool same = KernelFor(other).baseAddress == KernelFor(cpu).baseAddress &&
                              KernelFor(other).endRecordType == KernelFor(cpu).endRecordType;
            if (!same) {
                // Any refusal will do here; the exact messages are fixed by the next test.
                EXPECT_NE(Read(path, other), "") << KernelFor(other).name;
            }
        }
    }
}

// One broken file and the message it must give. `error` starts with ", line N: " when a single
// line is at fault and with ": " when the file as a whole is.
struct Refused {
    const char* what;
    int cpu;
    std::string text;
    // What follows "Kernel file "<path>"".
    std::string error;
};

TEST(KernelFile, RefusesEachFaultNamingTheLineAndTheReason) {
    // This kernel has 95 lines: the header at index 0, data at 1 to 93 and the S8 end line at 94.
    // Its data lines go up by 16 from FFF400, so index 1 is FFF400, index 2 FFF410 and index 3
    // FFF420. The rows below rely on these places.
    const Lines h8 = BuiltIn(CpuH8S2345);
    const Lines sh = BuiltIn(CpuSH7044);
    std::string badChecksum = h8[5];
    const std::string rightChecksum = badChecksum.substr(badChecksum.size() - 2);
    // If the right checksum were 00, the changed line would still be valid and its row would test
    // nothing.
    ASSERT_NE(rightChecksum, "00");
    badChecksum.replace(badChecksum.size() - 2, 2, "00");
    std::string notHex = h8[3];
    // Past the type (2 characters), the count (2) and the address (6), index 10 is the first data
    // digit, reported as character 11.
    notHex[10] = 'G';
    const std::string bom = "\xEF\xBB\xBF";
    // Built by count, because the literal "\0" would be read as an empty C string and add no byte.
    const std::string nul(1, '\0');

    const Refused table[] = {
        // Lines that are no whole S-record.
        {"a line of text", CpuH8S2345, LineText(With(h8, 4, "X2" + h8[4].substr(2))),
         ", line 5: not an S-record"},
        {"a lower-case type", CpuH8S2345, LineText(With(h8, 1, "s" + h8[1].substr(1))),
         ", line 2: not an S-record"},
        {"a letter that is no hex digit", CpuH8S2345, LineText(With(h8, 3, notHex)),
         ", line 4: character 11 is not a hex digit"},
        {"a blank after the checksum", CpuH8S2345, LineText(With(h8, 2, h8[2] + " ")),
         ", line 3: character 45 is not a hex digit"},
        {"a NUL byte", CpuH8S2345, LineText(With(h8, 2, h8[2] + nul)),
         ", line 3: character 45 is not a hex digit"},
        {"only a type", CpuH8S2345, LineText(Inserted(h8, 2, "S2")),
         ", line 3: the line ends before its count"},
        {"a line cut short", CpuH8S2345, LineText(With(h8, 2, h8[2].substr(0, 42))),
         ", line 3: 42 characters where its count 14 wants 44"},
        {"a count with no room for the address", CpuH8S2345,
         LineText(Inserted(h8, 2, "S2030000FC")),
         ", line 3: count 03 leaves no room for the address and the checksum"},
        {"a wrong checksum", CpuH8S2345, LineText(With(h8, 5, badChecksum)),
         ", line 6: checksum 00 where the line's bytes give " + rightChecksum},
        {"a byte-order mark on the second line", CpuH8S2345, LineText(With(h8, 1, bom + h8[1])),
         ", line 2: not an S-record"},
        // A DOS end of file ends the text: lines after it would be lost without a word.
        {"a 0x1A inside the file", CpuH8S2345, LineText(Inserted(h8, 2, "\x1A")),
         ", line 3: more follows the DOS end of file (0x1A)"},

        // The header line.
        {"no header line", CpuH8S2345, LineText(Erased(h8, 0)),
         ", line 1: the kernel begins with S2, not with a header line (S0)"},
        {"a second header line", CpuH8S2345, LineText(Inserted(h8, 2, h8[0])),
         ", line 3: a second header line (S0)"},

        // Data lines of the CPU's type, at most 16 bytes, one run from the base address.
        {"an S3 line in an H8 kernel", CpuH8S2345,
         LineText(With(h8, 1, MakeSRecord("S3", 0xFFF400, 4, Bytes(1, 16)))),
         ", line 2: an S3 data line in a kernel of the H8S2345, whose data lines are S2"},
        {"an S1 line in an H8 kernel", CpuH8S2345,
         LineText(With(h8, 1, MakeSRecord("S1", 0xF400, 2, Bytes(1, 16)))),
         ", line 2: an S1 data line in a kernel of the H8S2345, whose data lines are S2"},
        {"an S2 line in an SH kernel", CpuSH7044,
         LineText(With(sh, 1, MakeSRecord("S2", 0xFFF000, 3, Bytes(1, 16)))),
         ", line 2: an S2 data line in a kernel of the SH7044, whose data lines are S3"},
        {"a data line without data", CpuH8S2345,
         LineText(Inserted(h8, 2, MakeSRecord("S2", 0xFFF410, 3, {}))),
         ", line 3: a data line without data bytes"},
        {"17 bytes on a line", CpuH8S2345,
         LineText(With(h8, 1, MakeSRecord("S2", 0xFFF400, 3, Bytes(1, 17)))),
         ", line 2: 17 data bytes, more than 16 on a line"},
        {"the H83048's kernel for the H8S2345", CpuH8S2345, LineText(BuiltIn(CpuH83048)),
         ", line 2: the kernel begins at FFF300, not at the H8S2345's base address FFF400"},
        {"a gap", CpuH8S2345, LineText(Erased(h8, 3)),
         ", line 4: address FFF430 where the kernel goes on at FFF420"},
        {"two lines swapped", CpuH8S2345, LineText(With(With(h8, 2, h8[3]), 3, h8[2])),
         ", line 3: address FFF420 where the kernel goes on at FFF410"},
        {"a line twice", CpuH8S2345, LineText(Inserted(h8, 3, h8[2])),
         ", line 4: address FFF410 where the kernel goes on at FFF420"},
        {"an SH line past FFFFFFFF", CpuSH7044,
         LineText(ShKernel(255, {MakeSRecord("S3", 0xFFFFFFF0, 4, Bytes(0, 8)),
                                 MakeSRecord("S3", 0xFFFFFFF8, 4, Bytes(0, 16))})),
         ", line 258: its 16 data bytes from FFFFFFF8 run past FFFFFFFF"},
        {"an SH line after FFFFFFFF", CpuSH7044,
         LineText(ShKernel(256, {MakeSRecord("S3", 0, 4, Bytes(0, 16))})),
         ", line 258: a data line after the kernel reached the top address FFFFFFFF"},
        {"an H8 line past FFFFFF", CpuH8S2345,
         LineText(H8Kernel(191, {MakeSRecord("S2", 0xFFFFF0, 3, Bytes(0, 4)),
                                 MakeSRecord("S2", 0xFFFFF4, 3, Bytes(0, 16))})),
         ", line 194: its 16 data bytes from FFFFF4 run past FFFFFF"},

        // The end line, and the lines no kernel holds.
        {"an S9 end line in an H8S2345 kernel", CpuH8S2345,
         LineText(With(h8, 94, MakeSRecord("S9", 0, 2, {}))),
         ", line 95: an S9 end line in a kernel of the H8S2345, which ends with S8"},
        {"an S8 end line in an H83048 kernel", CpuH83048,
         LineText(With(BuiltIn(CpuH83048), 110, MakeSRecord("S8", 0xFFF300, 3, {}))),
         ", line 111: an S8 end line in a kernel of the H83048, which ends with S9"},
        {"an S7 end line in an H8S2345 kernel", CpuH8S2345,
         LineText(With(h8, 94, MakeSRecord("S7", 0xFFF400, 4, {}))),
         ", line 95: an S7 end line in a kernel of the H8S2345, which ends with S8"},
        {"a count line", CpuH8S2345, LineText(Inserted(h8, 94, MakeSRecord("S5", 93, 2, {}))),
         ", line 95: an S5 line, which a kernel does not hold"},
        {"a reserved S4 line", CpuH8S2345, LineText(Inserted(h8, 94, "S4030000FC")),
         ", line 95: an S4 line, which a kernel does not hold"},
        {"two end lines", CpuH8S2345, LineText(Inserted(h8, 94, h8[94])),
         ", line 96: a line after the end line (S8)"},
        {"data after the end line", CpuSH7044, LineText(sh) + sh[1] + "\n",
         ", line 85: a line after the end line (S7)"},
        {"no end line", CpuH8S2345, LineText(Erased(h8, 94)), ": no end line (S8)"},
        {"no data line", CpuH8S2345, LineText({h8[0], h8[94]}), ": no data line (S2)"},
        {"an empty file", CpuH8S2345, "", ": no S-record in the file"},
        {"blank lines only", CpuH8S2345, "\r\n  \n\t\n", ": no S-record in the file"},
    };
    TempFolder tmp;
    for (const Refused& c : table) {
        SCOPED_TRACE(c.what);
        const std::string path = tmp / "kernel.kpg";
        std::filesystem::remove(path);
        WriteWholeFile(path, c.text);
        // The whole message is compared, so a right refusal with a wrong line number or reason
        // still fails.
        EXPECT_EQ(Read(path, c.cpu), "Kernel file \"" + path + "\"" + c.error);
    }
}

TEST(KernelFile, RefusesWhatIsNoRegularFileOfAKernelsSize) {
    TempFolder tmp;
    const std::string fifo = tmp / "fifo.kpg";
    // Made with no process at the other end, so only a reader that does not wait can get past
    // opening it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string big = tmp / "big.kpg";
    WriteWholeFile(big, "");
    // truncate() needs an existing file, hence the empty write before it. It sets the size without
    // writing data, one byte over the limit.
    ASSERT_EQ(::truncate(big.c_str(), static_cast<off_t>(KernelFile::MaxFileSize) + 1), 0);
    // Just within the size: read, and refused for what it holds.
    const std::string full = tmp / "full.kpg";
    WriteWholeFile(full, "");
    ASSERT_EQ(::truncate(full.c_str(), static_cast<off_t>(KernelFile::MaxFileSize)), 0);

    // The errors follow the quoted path. The folder and the FIFO both exist, so they must be
    // refused for their kind and not as missing.
    const std::pair<std::string, std::string> table[] = {
        {tmp / "missing.kpg", ": cannot be opened: No such file or directory"},
        {tmp.Path(), ": not a regular file"},
        // Nobody writes into it: an open that waited for a writer would hang here.
        {fifo, ": not a regular file"},
        {big, ": over 4 MiB, too big for a kernel"},
        {full, ", line 1: not an S-record"},
    };
    for (const auto& [path, error] : table) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Read(path, CpuH8S2345), "Kernel file \"" + path + "\"" + error);
    }
}

TEST(KernelFile, ReadsThroughALinkToAKernel) {
    TempFolder tmp;
    WriteWholeFile(tmp / "kernel-v2.kpg", LineText(BuiltIn(CpuH8S2345)));
    // The link has the name looked for and its target another one. A check of the link itself, not
    // of what it points to, would find no regular file and refuse it.
    std::filesystem::create_symlink(tmp / "kernel-v2.kpg", tmp / "H8S2345.kpg");
    KernelFile kernel = KernelFile::Read(tmp / "H8S2345.kpg", CpuH8S2345);
    EXPECT_EQ(kernel.Lines(), BuiltIn(CpuH8S2345));
}

TEST(KernelFile, NamesTheFileAfterTheCpu) {
    // In the order of the CPU codes, as the loop takes the code as its index.
    const char* names[] = {"H83048.kpg", "H8S2345.kpg", "H8S2345_14.kpg", "SH7044.kpg",
                           "SH7044F.kpg"};
    for (int cpu = 0; cpu < CpuCount; ++cpu)
        EXPECT_EQ(KernelFile::NameFor(cpu), names[cpu]);
    // The first code past the last CPU: it must throw, not give a name made from no CPU.
    EXPECT_THROW(KernelFile::NameFor(CpuCount), EKernel);
}

class SrecCatKernels : public ::testing::Test {
protected:
    // A fatal failure in SetUp() keeps the test's body from running, so a missing srec_cat shows
    // as one clear failure and not as a row of odd ones. It is not skipped: the tests count on the
    // tool.
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists("/usr/bin/srec_cat"))
            << "srec_cat missing: scripts/setup installs the srecord package";
    }
    // A fresh folder for each test, as GoogleTest makes a new fixture object for every one.
    TempFolder tmp;
};

// What srec_cat writes with 16 bytes a line is taken, and builds the very bytes it was given.
TEST_F(SrecCatKernels, WrittenSixteenBytesALineAreAcceptedForEveryCpu) {
    for (int cpu = 0; cpu < CpuCount; ++cpu) {
        const KernelCpu& k = KernelFor(cpu);
        SCOPED_TRACE(k.name);
        // The most the address space leaves above the base, and an uneven length.
        const std::size_t most = (k.dataRecordType == 3 ? 0x100000000u : 0x1000000u) -
                                 static_cast<std::size_t>(k.baseAddress);
        // 1 is the smallest kernel, 1001 = 62 * 16 + 9 leaves a short last line, and `most` ends
        // on the top address.
        for (const std::size_t length : {std::size_t{1}, std::size_t{1001}, most}) {
            SCOPED_TRACE(length);
            const std::vector<std::uint8_t> bytes =
                KernelBytes(length, static_cast<unsigned>(cpu * 7 + length));
            const std::string label = std::string("KERNEL ") + k.name + " V9.99";
            const std::string path =
                SrecCatKernel(tmp.Path(), KernelFile::NameFor(cpu), cpu, bytes, label);
            const KernelFile file = KernelFile::Read(path, cpu);
            EXPECT_EQ(file.KernelBytes(), length);
            // The header and end lines, and one data line for each 16 bytes begun: 1 byte gives 3
            // lines, 1001 give 2 + 63 = 65, and 3072 give 2 + 192 = 194.
            EXPECT_EQ(file.Lines().size(), 2 + (length + 15) / 16);

            const BootKernel kernel = BootKernel::FromFile(path, cpu);
            EXPECT_EQ(kernel.Label(), label);
            const DataStream image = BuildKernelImage(kernel);
            // Must stop the test on a mismatch: std::equal below takes its length from `bytes`
            // alone and would read past the end of a shorter image.
            ASSERT_EQ(static_cast<std::size_t>(image.ImageLength()), length);
            EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), image.Image().begin()));
        }
    }
}

TEST_F(SrecCatKernels, WhatACarelessRunWritesIsRefused) {
    const std::vector<std::uint8_t> bytes = KernelBytes(100, 5);
    // One way to call srec_cat: `blockSize` is the bytes asked for on a line, and `extra` the
    // options added to turn one part of the output on or off.
    struct Run {
        const char* what;
        int blockSize;
        std::vector<std::string> extra;
        std::string error;
    };
    // Apart from the first row the data lines are as a kernel needs them, so the refusal comes
    // from the extra or missing line alone.
    const Run table[] = {
        {"32 bytes a line", 32, {}, ", line 2: 32 data bytes, more than 16 on a line"},
        // srec_cat's default adds a count line after the data.
        {"with its count line",
         16,
         {"-enable=data-count"},
         ", line 9: an S5 line, which a kernel does not hold"},
        {"without an end line", 16, {"-disable=exec-start-address"}, ": no end line (S8)"},
        {"without a header line",
         16,
         {"-disable=header"},
         ", line 1: the kernel begins with S2, not with a header line (S0)"},
    };
    for (const Run& run : table) {
        SCOPED_TRACE(run.what);
        const std::string path = SrecCatKernel(tmp.Path(), "H8S2345.kpg", CpuH8S2345, bytes,
                                               "KERNEL", run.blockSize, run.extra);
        // The path comes from SrecCatKernel(), so the message must name the file that srec_cat
        // wrote.
        EXPECT_EQ(Read(path, CpuH8S2345), "Kernel file \"" + path + "\"" + run.error);
    }
}

} // namespace
