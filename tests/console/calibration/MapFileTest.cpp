/*
 * Pins the exact bytes of the calibration map file, from its four-column number field up to whole
 * files written and read by a Tabella. Expected files are put together by hand from tag,
 * eight-character code, number fields, separator bytes and memos, then compared with what SaveMap
 * wrote or fed to LoadMap. Tag ZIRIZI_1_ carries one block for the current block, while ZIRIZI_3_
 * carries a block count, the blocks and then their memos. Refused loads are also checked for what
 * they leave in the block.
 */
#include "console/calibration/MapFileNumber.h"
#include "console/calibration/Tabella.h"

#include "CalibrationTestSupport.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace console;
using namespace platform;

namespace {

// The byte 0x01 has two uses in the format: it separates fields and it fills up a code shorter
// than eight characters.
const std::string kOne(1, '\x01');

// Needs no delimiter, since each value takes four columns: {1, 2} gives eight characters.
std::string Numbers(std::initializer_list<unsigned> values) {
    std::string text;
    for (const unsigned v : values)
        text += MapFileNumberText(v);
    return text;
}

// ---- the number field ---------------------------------------------------------------------

struct NumberCase {
    const char* text;
    int value; // -1: malformed
};

class MapFileNumberRead : public testing::TestWithParam<NumberCase> {};

// A malformed text must both raise the flag and give 0, whatever digits it held.
TEST_P(MapFileNumberRead, ReadsRightAlignedDecimals) {
    const auto& c = GetParam();
    bool malformed = false;
    const std::uint8_t value = ReadMapFileNumber(c.text, malformed);
    EXPECT_EQ(malformed, c.value < 0);
    EXPECT_EQ(value, c.value < 0 ? 0 : c.value);
}

// Padding must be blanks on the left, so "0012" is refused for its zeros and "  1 " for its last
// column. " 300" is well placed but above 255. A minus sign ahead of the digits is accepted and
// dropped.
INSTANTIATE_TEST_SUITE_P(Texts, MapFileNumberRead,
                         testing::Values(NumberCase{"  12", 12}, NumberCase{" 255", 255},
                                         NumberCase{"   0", 0}, NumberCase{" 300", -1},
                                         NumberCase{"  1 ", -1}, NumberCase{"  1-", -1},
                                         NumberCase{"x  1", -1}, NumberCase{"0012", -1},
                                         NumberCase{"   x", -1},
                                         // Negative: the magnitude's low byte.
                                         NumberCase{"-  5", 5}, NumberCase{" -12", 12},
                                         NumberCase{"-255", 255}, NumberCase{"-  0", 0}));

TEST(MapFileNumberWrite, IsFourColumnsRightAligned) {
    EXPECT_EQ(MapFileNumberText(5), "   5");
    EXPECT_EQ(MapFileNumberText(255), " 255");
    EXPECT_EQ(MapFileNumberText(0), "   0");
}

// ---- whole files --------------------------------------------------------------------------

class MapFile : public testing::Test {
protected:
    TempFolder folder_;
    std::string Path(const char* name = "map.mpp") const { return folder_ / name; }
};

TEST_F(MapFile, OneBlockIsTagCodeNumbersSeparatorAndMemo) {
    Tabella set(3, Addresses({0x4000}), 1, "AB12CD34");
    Poke(set, 0, {1, 2, 255});
    set.SetCurrentMemo("x");
    // The poked byte is 1 and the last write makes it 2, hence the first number in the file. The
    // writes also fill the change log, which a successful save must clear.
    set.WriteWord(1, 0, 1, true);
    set.WriteWord(1, 0, 2, true);
    ASSERT_FALSE(set.ChangeLog().empty());
    ASSERT_TRUE(set.SaveMap(Path()));
    EXPECT_EQ(ReadWholeFile(Path()), "ZIRIZI_1_AB12CD34   2   2 255" + kOne + "x");
    EXPECT_TRUE(set.ChangeLog().empty());
}

TEST_F(MapFile, AShortCodeIsFilledWithOnesAndReadBack) {
    Tabella set(2, Addresses({0}), 1, "ABC");
    Poke(set, 0, {9, 10});
    ASSERT_TRUE(set.SaveMap(Path()));
    const std::string bytes = ReadWholeFile(Path());
    // Nine characters of tag and eight of code make 17, so "ABC" takes five fill bytes.
    EXPECT_EQ(bytes.substr(0, 17), "ZIRIZI_1_ABC" + std::string(5, '\x01'));

    Tabella back(2, Addresses({0}), 1, "ABC");
    ASSERT_TRUE(back.LoadMap(Path()));
    EXPECT_TRUE(back.Equals(set));
    // A new set's memo is "0".
    EXPECT_EQ(back.CurrentMemo(), "0");
    // The file names its code: a set of another one does not take it.
    Tabella other(2, Addresses({0}), 1, "ABCD");
    EXPECT_FALSE(other.LoadMap(Path()));
    EXPECT_EQ(other.BlockImage(0), (std::vector<std::uint8_t>{0, 0}));
}

// Poke writes to the current block, so SetBlock(1) sends 3 and 40 to the second one. The file
// holds the block count as four numbers, then both blocks, then for each memo its length, a
// separator, the text and a separator. Both memos are the default "0", of length 1.
TEST_F(MapFile, TwoBlocksCarryTheirCountBytesAndMemos) {
    Tabella set(2, Addresses({0x100, 0x200}), 2, "CODE0001");
    Poke(set, 0, {1, 2});
    set.SetBlock(1);
    Poke(set, 0, {3, 40});
    ASSERT_TRUE(set.SaveMap(Path()));
    const std::string memos = Numbers({0, 0, 0, 1}) + kOne + "0" + kOne;
    EXPECT_EQ(ReadWholeFile(Path()), "ZIRIZI_3_CODE0001" + Numbers({0, 0, 0, 2}) + Numbers({1, 2}) +
                                         kOne + Numbers({3, 40}) + kOne + memos + memos);
}

TEST_F(MapFile, AMultiBlockFileRoundTripsBytesAndMemos) {
    // Four base-256 digits, highest first: 1 * 256 + 3 = 259. A memo of up to 255 characters would
    // leave the third digit at 0 and not test it.
    const std::string memo = Numbers({0, 0, 1, 3}); // 259 characters
    const std::string longMemo(259, 'm');
    const std::string file = "ZIRIZI_3_CODE0001" + Numbers({0, 0, 0, 2}) + Numbers({1, 2}) + kOne +
                             Numbers({3, 4}) + kOne + Numbers({0, 0, 0, 2}) + kOne + "ab" + kOne +
                             memo + kOne + longMemo + kOne;
    WriteWholeFile(Path("in.mpp"), file);
    Tabella set(2, Addresses({0x100, 0x200}), 2, "CODE0001");
    set.SetBlock(1);
    ASSERT_TRUE(set.LoadMap(Path("in.mpp")));
    EXPECT_EQ(set.BlockImage(0), (std::vector<std::uint8_t>{1, 2}));
    EXPECT_EQ(set.BlockImage(1), (std::vector<std::uint8_t>{3, 4}));
    EXPECT_EQ(set.BlockMemo(0), "ab");
    EXPECT_EQ(set.CurrentMemo(), longMemo);
    ASSERT_TRUE(set.SaveMap(Path("out.mpp")));
    EXPECT_EQ(ReadWholeFile(Path("out.mpp")), file);
}

// Block size and code agree, so the count of 3 against 2 decides. It has to be checked before a
// block is written, or block 0 would lose its 5.
TEST_F(MapFile, AMultiBlockFileOfAnotherBlockCountLeavesTheBlocksAlone) {
    Tabella three(1, Addresses({1, 2, 3}), 3, "C");
    Poke(three, 0, {7});
    ASSERT_TRUE(three.SaveMap(Path()));
    Tabella two(1, Addresses({1, 2}), 2, "C");
    Poke(two, 0, {5});
    EXPECT_FALSE(two.LoadMap(Path()));
    EXPECT_EQ(two.BlockImage(0), (std::vector<std::uint8_t>{5}));
    EXPECT_EQ(two.BlockImage(1), (std::vector<std::uint8_t>{0}));
}

// The load goes by the set's current block, here 2, and leaves block 0 alone. In this layout the
// memo runs to the end of the file without a closing separator.
TEST_F(MapFile, ASingleBlockFileLoadsIntoTheCurrentBlockOfAnySet) {
    WriteWholeFile(Path(), "ZIRIZI_1_C" + std::string(7, '\x01') + Numbers({6, 7}) + kOne + "m");
    Tabella set(2, Addresses({1, 2, 3}), 3, "C");
    set.SetBlock(2);
    ASSERT_TRUE(set.LoadMap(Path()));
    EXPECT_EQ(set.BlockImage(2), (std::vector<std::uint8_t>{6, 7}));
    EXPECT_EQ(set.BlockImage(0), (std::vector<std::uint8_t>{0, 0}));
    EXPECT_EQ(set.BlockMemo(2), "m");
}

struct BadFile {
    const char* what;
    std::string bytes;
    // The block after the failed load, and whether the read error flag is up.
    std::vector<std::uint8_t> block;
    // Up when a number was malformed or missing; a wrong tag, separator or memo length fails with
    // the flag down.
    bool readError;
};

class MapFileRefused : public testing::TestWithParam<BadFile> {};

TEST_P(MapFileRefused, LoadsAsFalse) {
    const auto& c = GetParam();
    TempFolder folder;
    WriteWholeFile(folder / "bad.mpp", c.bytes);
    Tabella set(2, Addresses({0}), 1, "C");
    // 0xEE differs from 0 and from the files' numbers, so the image tells an untouched block from
    // one that was partly loaded.
    Poke(set, 0, {0xEE, 0xEE});
    EXPECT_FALSE(set.LoadMap(folder / "bad.mpp"));
    EXPECT_EQ(set.BlockImage(0), c.block);
    EXPECT_EQ(set.ReadError(), c.readError);
}

const std::string kCode = "C" + std::string(7, '\x01');

// A wrong tag or short header is caught before the block is touched. Later failures are not rolled
// back: a missing second number leaves {1, 0}, and a bad separator or a 3-character memo announced
// as 9 leaves the new 1 and 2 in place.
INSTANTIATE_TEST_SUITE_P(
    Files, MapFileRefused,
    testing::Values(
        BadFile{"otherTag", "ZIRIZI_2_" + kCode + Numbers({1, 2}) + kOne, {0xEE, 0xEE}, false},
        BadFile{"shortHeader", "ZIRIZI_1_C", {0xEE, 0xEE}, false},
        // A malformed number reads as 0, reading goes on, and the load fails at the end.
        BadFile{"malformedNumber", "ZIRIZI_1_" + kCode + " 300   4" + kOne, {0, 4}, true},
        BadFile{"missingSeparator", "ZIRIZI_1_" + kCode + Numbers({1, 2}) + "x", {1, 2}, false},
        BadFile{"truncatedBlock", "ZIRIZI_1_" + kCode + Numbers({1}), {1, 0}, true},
        BadFile{"memoShorterThanItsLength",
                "ZIRIZI_3_" + kCode + Numbers({0, 0, 0, 1}) + Numbers({1, 2}) + kOne +
                    Numbers({0, 0, 0, 9}) + kOne + "abc",
                {1, 2},
                false}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(MapFile, AMissingFileOrFolderIsAFailure) {
    Tabella set = MakeSet(2);
    EXPECT_FALSE(set.LoadMap(Path("none.mpp")));
    EXPECT_FALSE(set.SaveMap(folder_ / "no-such-folder/map.mpp"));
}

// The old file is longer, so writing over it without truncating would leave a tail of z
// characters.
TEST_F(MapFile, ASaveReplacesTheOldFileWhole) {
    WriteWholeFile(Path(), std::string(1000, 'z'));
    Tabella set(1, Addresses({0}), 1, "C");
    ASSERT_TRUE(set.SaveMap(Path()));
    EXPECT_EQ(ReadWholeFile(Path()), "ZIRIZI_1_" + kCode + "   0" + kOne + "0");
}

// ---- the header the map command checks before it loads -------------------------------------

struct HeaderCase {
    const char* what;
    std::string bytes;
    // No value means the tag was not recognised; an empty string means a good tag with no code
    // after it.
    std::optional<std::string> code;
};

class MapFileHeader : public testing::TestWithParam<HeaderCase> {};

TEST_P(MapFileHeader, GivesTheCodeOfTheFirstLineWithoutItsFill) {
    TempFolder folder;
    WriteWholeFile(folder / "map.mpp", GetParam().bytes);
    EXPECT_EQ(Tabella::MapFileCode(folder / "map.mpp"), GetParam().code);
}

// The code stops after eight characters or at a line end, then loses only its trailing fill: the
// 0x01 between A and B stays. That expected text is two literals because \x01B would be read as
// one hex escape.
INSTANTIATE_TEST_SUITE_P(
    Headers, MapFileHeader,
    testing::Values(HeaderCase{"single", "ZIRIZI_1_CAL00001   1" + kOne, "CAL00001"},
                    HeaderCase{"multi", "ZIRIZI_3_CAL00001000002", "CAL00001"},
                    HeaderCase{"filled", "ZIRIZI_1_AB" + std::string(6, '\x01') + "  12", "AB"},
                    HeaderCase{"fillInside", "ZIRIZI_1_A" + kOne + "B" + kOne,
                               "A\x01"
                               "B"},
                    HeaderCase{"lineEnds", "ZIRIZI_1_CAL\r\nmore", "CAL"},
                    HeaderCase{"tagOnly", "ZIRIZI_3_", ""},
                    HeaderCase{"otherTag", "ZIRIZI_2_CAL00001", std::nullopt},
                    HeaderCase{"shortTag", "ZIRIZI_1", std::nullopt},
                    HeaderCase{"empty", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.what); });

} // namespace
