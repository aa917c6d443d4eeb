/*
 * Holds each CPU's kernel against a table of known figures. The record text is walked line by
 * line, from header through data to end record, and the totals found on the way are then compared
 * with the image built from the same kernel. Codes just outside the known range must be refused by
 * both routes.
 */
#include "flasher/kernels/Kernels.h"
#include "flasher/RecordArricchito.h"
#include "flasher/kernels/EKernel.h"
#include "platform/HexText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <string>
#include <vector>

using namespace flasher;
using namespace platform;

namespace {

// The figures depend on one another: lines is dataLines plus the header and end lines, and last is
// first + bytes - 1. A changed kernel needs all of them updated together.
struct KernelFigures {
    int code;
    const char* name;
    int lines;
    int dataLines;
    const char* dataType;
    std::uint32_t first;
    std::uint32_t last;
    int bytes;
    const char* endType;
    std::uint32_t entry;
    int sectors;
};

// The SH7044's last data byte is at base + 1238 - 1 = FFFFF4D5: its byte count, the length the
// boot transfer sends, decides where the contiguous run ends.
const KernelFigures kKernels[] = {
    {0, "H83048", 111, 109, "S2", 0xFFF300, 0xFFF9CB, 1740, "S9", 0x0, 16},
    {1, "H8S2345", 95, 93, "S2", 0xFFF400, 0xFFF9C1, 1474, "S8", 0xFFF400, 16},
    {2, "H8S2345_14", 93, 91, "S2", 0xFFF400, 0xFFF99F, 1440, "S8", 0xFFF400, 16},
    {3, "SH7044", 84, 82, "S3", 0xFFFFF000, 0xFFFFF4D5, 1238, "S7", 0xFFFFF000, 16},
    {4, "SH7044F", 109, 107, "S3", 0xFFFFF000, 0xFFFFF65B, 1628, "S7", 0xFFFFF000, 32},
};

// The S0 line's data as text: S0 cc aaaa <text> ss.
std::string HeaderText(const std::string& line) {
    std::string text;
    // Eight characters of type, count and address come first, and the bound stops before the two
    // checksum digits.
    for (std::size_t at = 8; at + 2 < line.size(); at += 2) {
        text += static_cast<char>(ReadHexText(line.substr(at, 2)));
    }
    return text;
}

TEST(Kernels, EachCpuKernelHasItsFigures) {
    for (const KernelFigures& k : kKernels) {
        SCOPED_TRACE(k.name);
        const std::vector<std::string> lines = KernelLines(k.code);
        // Fatal on a mismatch, because front() and back() below need lines to be there.
        ASSERT_EQ(static_cast<int>(lines.size()), k.lines);
        EXPECT_EQ(KernelFor(k.code).name, std::string(k.name));
        EXPECT_EQ(KernelBaseAddress(k.code), k.first);
        EXPECT_EQ(KernelSectorCount(k.code), k.sectors);
        EXPECT_EQ(KernelFor(k.code).baudRate, 38400);

        ASSERT_EQ(lines.front().substr(0, 2), "S0");
        const std::string header = HeaderText(lines.front());
        // The blank after the name matters: without it SH7044 would also be found in the header of
        // SH7044F.
        EXPECT_NE(header.find(std::string(k.name) + " "), std::string::npos) << header;
        EXPECT_TRUE(std::regex_search(header, std::regex(R"(V\d+\.\d+)"))) << header;

        // Data lines: one type, at most 16 bytes, each starting where the one before ended.
        int dataLines = 0;
        int dataBytes = 0;
        // The address the next record must have. A gap, an overlap or a swapped pair breaks the
        // match at the very line where it occurs.
        std::uint32_t next = k.first;
        // Starts after the header and stops before the end record.
        for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
            SCOPED_TRACE(lines[i]);
            const RecordArricchito r(lines[i]);
            ASSERT_EQ(lines[i].substr(0, 2), k.dataType);
            ASSERT_EQ(r.Kind(), Record::KindData);
            ASSERT_GE(r.DataLength(), 1);
            ASSERT_LE(r.DataLength(), 16);
            ASSERT_EQ(r.Address(), next);
            next += r.DataLength();
            dataBytes += r.DataLength();
            ++dataLines;
        }
        EXPECT_EQ(dataLines, k.dataLines);
        EXPECT_EQ(dataBytes, k.bytes);
        EXPECT_EQ(next - 1, k.last);

        const std::string& end = lines.back();
        EXPECT_EQ(end.substr(0, 2), k.endType);
        EXPECT_EQ(RecordArricchito(end).Kind(), Record::KindEnd);
        // The address width follows the record type: an S8 line of 12 characters leaves 6 digits,
        // an S9 line of 10 leaves 4.
        const std::size_t entryDigits = end.size() - 6; // type, count and checksum around it
        EXPECT_EQ(ReadHexText(end.substr(4, entryDigits)), k.entry);

        // What the boot transfer sends.
        const DataStream image = BuildKernelImage(k.code);
        EXPECT_EQ(image.ImageLength(), k.bytes);
        EXPECT_EQ(image.ImageBase(), k.first);
    }
}

TEST(Kernels, H8S2345LengthGoesOutAs05C2) {
    // 1474 is 5 * 256 + 194, so the high byte is 0x05 and the low byte 0xC2.
    const int length = BuildKernelImage(CpuH8S2345).ImageLength();
    EXPECT_EQ(length >> 8, 0x05);
    EXPECT_EQ(length & 0xFF, 0xC2);
}

TEST(Kernels, UnknownCpuCodeIsRefused) {
    // The nearest codes on either side of the valid range, 0 to CpuCount - 1.
    for (int code : {-1, CpuCount}) {
        try {
            KernelLines(code);
            // Reached only when nothing was thrown. An exception of another type is not caught
            // here and fails the test through the framework.
            ADD_FAILURE() << "no error for " << code;
        } catch (const EKernel& e) {
            EXPECT_EQ(e.Message(), "Unknown CPU code: " + std::to_string(code));
        }
        EXPECT_THROW(BuildKernelImage(code), EKernel);
    }
}

} // namespace
