/*
 * Checks how the text of a program file becomes a 0x20000-byte flash image, and how that text is
 * split into lines. Most image tests write records to a temporary file and take the full path
 * through ReadProgramLines, ParseRecords and DataStream::Build, then compare the image, its length
 * and its 32-byte blocks with values worked out by hand. Bytes that no record sets must read 0xFF,
 * and a block made up of such bytes counts as blank. The line tests call ReadProgramLines alone,
 * with files whose line ends vary or fall on the edge of a read piece.
 */
#include "flasher/DataStream.h"
#include "flasher/EFlashImage.h"
#include "flasher/ProgramFile.h"
#include "tests/flasher/SRecordText.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

using namespace flasher;
using namespace platform;

namespace {

// Writes the lines as a Windows text file, reads it back as the programmer does and builds it.
DataStream BuildFromFile(const TempFolder& tmp, const std::vector<std::string>& lines,
                         std::uint32_t base) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\r\n";
    }
    WriteWholeFile(tmp / "image.kpg", text);
    const std::vector<Record> records = ParseRecords(ReadProgramLines(tmp / "image.kpg"));
    DataStream stream;
    // EXPECT is needed here because ASSERT returns without a value and so compiles only in void
    // functions. The stream is returned even when Build fails.
    EXPECT_TRUE(stream.Build(records.data(), static_cast<int>(records.size()), base));
    return stream;
}

// Every image byte equals `expected` where given and 0xFF everywhere else.
void ExpectImage(const DataStream& stream, const std::map<std::uint32_t, std::uint8_t>& expected) {
    const auto image = stream.Image();
    // A wrong size ends the helper, but not the test that called it.
    ASSERT_EQ(image.size(), DataStream::ImageSize);
    int wrong = 0;
    // The loop gives up after five wrong bytes, so an image shifted by one does not flood the log
    // with up to 131072 failures.
    for (std::uint32_t pos = 0; pos < image.size() && wrong < 5; ++pos) {
        const auto it = expected.find(pos);
        const std::uint8_t want = it == expected.end() ? 0xFF : it->second;
        if (image[pos] != want) {
            // The casts to int matter: a uint8_t would be streamed as a character and not as a hex
            // number.
            ADD_FAILURE() << "image byte " << std::hex << pos << " is " << int(image[pos])
                          << ", expected " << int(want);
            ++wrong;
        }
    }
}

// Bytes placed later replace earlier ones at the same position, so calls must follow the order of
// the records if their ranges overlap.
void Place(std::map<std::uint32_t, std::uint8_t>& map, std::uint32_t at,
           const std::vector<std::uint8_t>& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        map[at + static_cast<std::uint32_t>(i)] = bytes[i];
    }
}

// 4096 blocks of 32 bytes make up the 0x20000-byte image. The length is 0 only until Build runs; a
// build without any data gives 1, as a case further down shows.
TEST(DataStream, StartsAsErasedFlashWithAllBlocks) {
    const DataStream stream;
    EXPECT_EQ(stream.ImageLength(), 0);
    ASSERT_EQ(stream.BlockCount(), 4096);
    ExpectImage(stream, {});
    for (int i = 0; i < stream.BlockCount(); ++i) {
        ASSERT_EQ(stream.BlockAddress(i), static_cast<std::uint32_t>(i * 32)) << i;
        ASSERT_TRUE(stream.IsBlockBlank(i)) << i;
        ASSERT_EQ(stream.BlockResult(i), 0) << i;
    }
}

// The S1, S2 and S3 records carry addresses of 2, 3 and 4 bytes, while the S0 text and the S7 end
// record must leave no byte behind. The last data record ends at 0x1FFF0 + 16 = 0x20000, which is
// the length expected.
TEST(DataStream, PlacesEveryRecordTypeAtItsOffset) {
    TempFolder tmp;
    const auto low = Bytes(0x00, 16);
    const auto mid = Bytes(0x40, 3);
    const auto top = Bytes(0xA0, 16);
    const DataStream stream = BuildFromFile(tmp,
                                            {
                                                MakeSRecord("S0", 0, 2, {'T', 'E', 'S', 'T'}),
                                                MakeSRecord("S1", 0x0100, 2, low),
                                                MakeSRecord("S2", 0x010021, 3, mid),
                                                MakeSRecord("S3", 0x0001FFF0, 4, top),
                                                MakeSRecord("S7", 0, 4, {}),
                                            },
                                            0);
    std::map<std::uint32_t, std::uint8_t> expected;
    Place(expected, 0x0100, low);
    Place(expected, 0x10021, mid);
    Place(expected, 0x1FFF0, top);
    ExpectImage(stream, expected);
    EXPECT_EQ(stream.ImageLength(), 0x20000);

    for (int i = 0; i < stream.BlockCount(); ++i) {
        // Each record stays within one block: 0x100 / 32 = 8, 0x10021 / 32 = 2049 and 0x1FFF0 / 32
        // = 4095, the last block. The three bytes from 0x10021 end well before the next boundary
        // at 0x10040.
        const bool used = i == 0x100 / 32 || i == 0x10021 / 32 || i == 0x1FFF0 / 32;
        EXPECT_EQ(stream.IsBlockBlank(i), !used) << "block " << i;
    }
}

TEST(DataStream, BlocksHoldTheImageBytesTheyCover) {
    TempFolder tmp;
    // Records that straddle block boundaries, so a block copied from the wrong place shows.
    const DataStream stream = BuildFromFile(tmp,
                                            {
                                                MakeSRecord("S1", 0x0018, 2, Bytes(0x10, 16)),
                                                MakeSRecord("S1", 0x0028, 2, Bytes(0x20, 16)),
                                                MakeSRecord("S1", 0x0FFA, 2, Bytes(0x80, 12)),
                                            },
                                            0);
    const auto image = stream.Image();
    for (int i = 0; i < stream.BlockCount(); ++i) {
        const auto block = stream.BlockData(i);
        const std::uint32_t at = stream.BlockAddress(i);
        ASSERT_EQ(at, static_cast<std::uint32_t>(i * 32));
        // Only the block's own range bounds the comparison. It stays inside the image because the
        // address was just checked to be i * 32 and the last block starts at 0x1FFE0.
        ASSERT_TRUE(std::equal(block.begin(), block.end(), image.begin() + at)) << "block " << i;
    }
    // The first two records cover 0x18 to 0x37, which touches blocks 0 and 1 and stops short of
    // block 2 at 0x40. The third covers 0xFFA to 0x1005, with six bytes on each side of 0x1000,
    // where block 0x80 begins.
    EXPECT_FALSE(stream.IsBlockBlank(0));
    EXPECT_FALSE(stream.IsBlockBlank(1));
    EXPECT_FALSE(stream.IsBlockBlank(0x7F));
    EXPECT_FALSE(stream.IsBlockBlank(0x80));
    EXPECT_TRUE(stream.IsBlockBlank(2));
    EXPECT_EQ(stream.ImageLength(), 0x1006);
}

TEST(DataStream, FileSettingOnlyBytes100To10FFillsBlockEightAlone) {
    TempFolder tmp;
    const DataStream stream = BuildFromFile(tmp,
                                            {
                                                MakeSRecord("S0", 0, 2, {'X'}),
                                                MakeSRecord("S1", 0x0100, 2, Bytes(0x30, 16)),
                                                MakeSRecord("S9", 0, 2, {}),
                                            },
                                            0);
    for (int i = 0; i < stream.BlockCount(); ++i) {
        EXPECT_EQ(stream.IsBlockBlank(i), i != 8) << "block " << i;
    }
    EXPECT_EQ(stream.BlockData(8)[0], 0x30);
    EXPECT_EQ(stream.BlockData(8)[15], 0x3F);
    // The record fills only the first half of the block. Byte 16 is the first one after it and
    // keeps the erased value, yet the block as a whole is not blank.
    EXPECT_EQ(stream.BlockData(8)[16], 0xFF);
    EXPECT_EQ(stream.ImageLength(), 0x110);
}

TEST(DataStream, BaseAddressAndImageEdges) {
    struct Case {
        const char* what;
        std::uint32_t base;
        std::vector<std::string> lines;
        std::map<std::uint32_t, std::uint8_t> expected;
        // The length is the end offset of the last data record that reaches the image, cut at
        // 0x20000; records wholly outside leave it alone.
        int length;
    };
    // An offset is the record's address minus the base in unsigned 32-bit arithmetic. 0xFFF3F0 -
    // 0xFFF400 wraps to 0xFFFFFFF0, far past the image, so one upper limit also covers addresses
    // below the base. In the last case the count 02 leaves room for the two address bytes but not
    // for the checksum.
    const std::vector<Case> cases = {
        {"S2 at the base lands at 0",
         0xFFF400,
         {MakeSRecord("S2", 0xFFF400, 3, {0x11, 0x22})},
         {{0, 0x11}, {1, 0x22}},
         2},
        {"below the base: huge offset, ignored",
         0xFFF400,
         {MakeSRecord("S2", 0xFFF400, 3, {0x11}), MakeSRecord("S2", 0xFFF3F0, 3, {0x99})},
         {{0, 0x11}},
         1},
        {"bytes from 0x20000 on are dropped",
         0,
         {MakeSRecord("S3", 0x1FFF8, 4, Bytes(0x50, 16))},
         {{0x1FFF8, 0x50},
          {0x1FFF9, 0x51},
          {0x1FFFA, 0x52},
          {0x1FFFB, 0x53},
          {0x1FFFC, 0x54},
          {0x1FFFD, 0x55},
          {0x1FFFE, 0x56},
          {0x1FFFF, 0x57}},
         0x20000},
        {"a record at 0x20000 writes nothing",
         0,
         {MakeSRecord("S1", 0x0010, 2, {0x01, 0x02}), MakeSRecord("S3", 0x20000, 4, {0x77})},
         {{0x10, 0x01}, {0x11, 0x02}},
         0x12},
        {"a record above the image is skipped",
         0,
         {MakeSRecord("S1", 0x0010, 2, {0x01}), MakeSRecord("S3", 0x20010, 4, {0x77})},
         {{0x10, 0x01}},
         0x11},
        {"length follows the last record, not the highest address",
         0,
         {MakeSRecord("S1", 0x1000, 2, {0xA1, 0xA2, 0xA3}), MakeSRecord("S1", 0x0200, 2, {0xB1})},
         {{0x1000, 0xA1}, {0x1001, 0xA2}, {0x1002, 0xA3}, {0x200, 0xB1}},
         0x201},
        {"no data byte at all gives length 1",
         0,
         {MakeSRecord("S0", 0, 2, {'H'}), MakeSRecord("S9", 0x0400, 2, {})},
         {},
         1},
        {"lower-case s1 is ignored",
         0,
         {"s1050040AB0F", MakeSRecord("S1", 0x0002, 2, {0x33})},
         {{2, 0x33}},
         3},
        {"a line too short for its address is ignored",
         0,
         {MakeSRecord("S1", 0x0004, 2, {0x44}), "S1020040BD"},
         {{4, 0x44}},
         5},
    };
    for (const Case& c : cases) {
        // The checks sit partly in shared helpers, so without this trace a failure there would not
        // tell which case it came from.
        SCOPED_TRACE(c.what);
        TempFolder tmp;
        const DataStream stream = BuildFromFile(tmp, c.lines, c.base);
        EXPECT_EQ(stream.ImageBase(), c.base);
        ExpectImage(stream, c.expected);
        EXPECT_EQ(stream.ImageLength(), c.length);
    }
}

// Results are plain signed numbers kept per block, so setting block 8 must not show in block 9.
// Every accessor that takes an index has to throw for -1 and 4096, the nearest values outside 0 to
// 4095.
TEST(DataStream, BlockResultsAndIndexesOutsideTheBlocks) {
    DataStream stream;
    stream.SetBlockResult(8, 3);
    stream.SetBlockResult(4095, -2);
    EXPECT_EQ(stream.BlockResult(8), 3);
    EXPECT_EQ(stream.BlockResult(4095), -2);
    EXPECT_EQ(stream.BlockResult(9), 0);
    for (int bad : {-1, 4096}) {
        EXPECT_THROW(stream.BlockAddress(bad), EFlashImage) << bad;
        EXPECT_THROW(stream.BlockResult(bad), EFlashImage) << bad;
        EXPECT_THROW(stream.SetBlockResult(bad, 1), EFlashImage) << bad;
        EXPECT_THROW(stream.IsBlockBlank(bad), EFlashImage) << bad;
        EXPECT_THROW(stream.BlockData(bad), EFlashImage) << bad;
    }
}

// An end closes the line before it and does not open a new one, so "S9\r\n" adds no empty line at
// the end. CR LF counts as one end only in that order; LF CR is two, with an empty line between
// them.
TEST(ProgramFile, LinesEndAtCrLfOrCrLf) {
    const struct {
        const char* what;
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"CR LF", "S1\r\nS9\r\n", {"S1", "S9"}},
        {"LF only", "S1\nS9\n", {"S1", "S9"}},
        {"CR only", "S1\rS9\r", {"S1", "S9"}},
        {"last line without an end", "S1\r\nS9", {"S1", "S9"}},
        {"empty lines kept", "S1\r\rS9\n\nS8", {"S1", "", "S9", "", "S8"}},
        {"LF CR is two ends", "S1\n\rS9", {"S1", "", "S9"}},
        {"empty file", "", {}},
    };
    TempFolder tmp;
    for (const auto& c : cases) {
        WriteWholeFile(tmp / "lines.kpg", c.text);
        EXPECT_EQ(ReadProgramLines(tmp / "lines.kpg"), c.lines) << c.what;
    }
}

// With 65535 letters in front, the CR is the last byte of the first piece and the next character
// the first byte of the second. The reader must remember the CR across that gap, or a split CR LF
// would yield an extra empty line.
TEST(ProgramFile, LineEndsAcrossTheReadPieces) {
    // The file is read 64 KiB at a time: a line, a CR LF or a CR CR may straddle two pieces.
    const std::size_t piece = 64 * 1024;
    const struct {
        const char* what;
        std::size_t at; // where the two end characters begin
        const char* ends;
    } cases[] = {
        {"CR LF split", piece - 1, "\r\n"},
        {"CR CR split", piece - 1, "\r\r"},
        {"CR LF after the boundary", piece, "\r\n"},
        {"CR LF split at the second boundary", 2 * piece - 1, "\r\n"},
    };
    TempFolder tmp;
    for (const auto& c : cases) {
        std::string text(c.at, 'A');
        text += c.ends;
        // The tail has no line end and is a full piece long, so it runs over a further boundary
        // and must still come back as one line.
        text += std::string(piece, 'B');
        WriteWholeFile(tmp / "lines.kpg", text);
        std::vector<std::string> want = {std::string(c.at, 'A')};
        // Only CR CR holds two ends, and the empty line between them has to be kept.
        if (std::string(c.ends) == "\r\r")
            want.emplace_back();
        want.push_back(std::string(piece, 'B'));
        EXPECT_EQ(ReadProgramLines(tmp / "lines.kpg"), want) << c.what;
    }
}

TEST(ProgramFile, UnreadableFileRaisesWithItsName) {
    TempFolder tmp;
    // The reasons are the system's own error texts. On Linux a directory can be opened for reading
    // and fail only when it is read, which is why it gets a case beside the missing file.
    const std::pair<std::string, std::string> cases[] = {
        {tmp / "missing.kpg", "No such file or directory"},
        {tmp.Path(), "Is a directory"},
    };
    for (const auto& [path, reason] : cases) {
        try {
            ReadProgramLines(path);
            // Reached only when nothing was thrown; without it a call that returns quietly would
            // pass the test.
            ADD_FAILURE() << "no error for " << path;
        } catch (const EFlashImage& e) {
            EXPECT_EQ(e.Message(), "Cannot open file \"" + path + "\": " + reason);
        }
    }
}

} // namespace
