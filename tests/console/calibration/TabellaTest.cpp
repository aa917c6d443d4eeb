/*
 * Pins down how Tabella stores calibration blocks: words of 1, 2 or 4 bytes at byte positions
 * inside a current block, big-endian, with signed access on top. SetBlock picks the block that
 * reads, writes and ClearBlock work on, while BlockImage and BlockMemo look at a block by number
 * without switching. The remaining tests cover errors that must leave the set as it was,
 * construction, the change log, clearing and equality.
 */
#include "console/calibration/Tabella.h"

#include "CalibrationTestSupport.h"

#include <gtest/gtest.h>

using namespace console;
using namespace platform;

namespace {

TEST(TabellaWords, AreBigEndianInTheCurrentBlock) {
    Tabella set = MakeSet(4, 2);
    // 4660 is 0x1234, so its high byte 0x12 lands at position 1 and 0x34 at position 2. Read as
    // four bytes from 0, the block is 0x00123400, which is 1192960.
    set.WriteWord(2, 1, 4660, false);
    EXPECT_EQ(Bytes(set, 0, 4), (std::vector<std::uint8_t>{0x00, 0x12, 0x34, 0x00}));
    EXPECT_EQ(set.ReadWord(4, 0), 1192960u);
    EXPECT_EQ(set.ReadWord(1, 2), 0x34u);
    // The same positions now refer to block 1, which is still zero; the write below must not reach
    // block 0.
    set.SetBlock(1);
    EXPECT_EQ(set.ReadWord(4, 0), 0u);
    set.WriteWord(4, 0, 0xDEADBEEF, false);
    EXPECT_EQ(set.BlockImage(1), (std::vector<std::uint8_t>{0xDE, 0xAD, 0xBE, 0xEF}));
    EXPECT_EQ(set.BlockImage(0), (std::vector<std::uint8_t>{0x00, 0x12, 0x34, 0x00}));
}

// One stored word seen both ways: its bytes, its unsigned value and its signed value.
struct SignedCase {
    unsigned width;
    std::vector<std::uint8_t> bytes;
    std::uint32_t word;
    std::int32_t signedWord;
};

class TabellaSignedWords : public testing::TestWithParam<SignedCase> {};

// Tests both directions. The bytes are stored one at a time and read back as a word, then the
// signed value is written to a second zeroed set. Bytes beyond the width stay zero in both sets,
// so Equals can compare them whole.
TEST_P(TabellaSignedWords, SignExtendFromTheirWidth) {
    const auto& c = GetParam();
    Tabella set = MakeSet(4);
    for (std::size_t i = 0; i < c.bytes.size(); ++i)
        set.WriteWord(1, static_cast<int>(i), c.bytes[i], false);
    EXPECT_EQ(set.ReadWord(c.width, 0), c.word);
    // For bytes 0x80 0x00 and width 2 the unsigned word is 32768; the top bit is set, so the
    // signed value is 32768 - 65536 = -32768.
    EXPECT_EQ(set.ReadSignedWord(c.width, 0), c.signedWord);
    Tabella other = MakeSet(4);
    other.WriteSignedWord(c.width, 0, c.signedWord, false);
    EXPECT_TRUE(other.Equals(set));
}

INSTANTIATE_TEST_SUITE_P(Widths, TabellaSignedWords,
                         testing::Values(SignedCase{1, {0xFF}, 255, -1},
                                         SignedCase{1, {0x7F}, 127, 127},
                                         SignedCase{2, {0x80, 0x00}, 32768, -32768},
                                         SignedCase{4, {0xFF, 0xFF, 0xFF, 0xFE}, 4294967294u, -2}));

TEST(TabellaWords, WriteKeepsTheLowBitsOfTheValue) {
    Tabella set = MakeSet(4);
    // 0x1FF does not fit in one byte: 0xFF is stored and the extra bit is dropped, not carried
    // into position 1.
    set.WriteWord(1, 0, 0x1FF, false);
    set.WriteSignedWord(2, 2, -1, false);
    EXPECT_EQ(Bytes(set, 0, 4), (std::vector<std::uint8_t>{0xFF, 0x00, 0xFF, 0xFF}));
}

// A failing call with its exact message. The what text becomes part of the test's name, so it must
// be unique and hold only letters and digits.
struct WordError {
    const char* what;
    std::function<void(Tabella&)> run;
    const char* message;
};

class TabellaWordErrors : public testing::TestWithParam<WordError> {};

// A rejected call must have no side effect. The failing unsigned and signed writes ask for
// logging, so the empty change log shows that they were refused before an entry was made.
TEST_P(TabellaWordErrors, ChangeNothing) {
    const auto& c = GetParam();
    Tabella set = MakeSet(4, 2);
    Poke(set, 0, {1, 2, 3, 4});
    // An independent copy, taken after the bytes are set, to compare with once the call has
    // failed.
    const Tabella before = set;
    EXPECT_EQ(Raised<ETabella>([&] { c.run(set); }), c.message);
    EXPECT_TRUE(set.Equals(before));
    EXPECT_EQ(set.GetBlock(), 0u);
    EXPECT_TRUE(set.ChangeLog().empty());
}

// The order of the checks shows in the messages. ReadSignedWord(3, 4) breaks both rules on a
// 4-byte block and reports the width, whereas WriteWord(8, 0) reports the range.
INSTANTIATE_TEST_SUITE_P(
    Cases, TabellaWordErrors,
    testing::Values(
        WordError{"wordPastTheEnd", [](Tabella& s) { s.ReadWord(2, 3); }, "Out of range"},
        WordError{"negativePosition", [](Tabella& s) { s.ReadWord(1, -1); }, "Out of range"},
        WordError{"width3", [](Tabella& s) { s.ReadWord(3, 0); }, "Bad dimension"},
        WordError{"signedWidth3", [](Tabella& s) { s.ReadSignedWord(3, 4); }, "Bad dimension"},
        WordError{"writePastTheEnd", [](Tabella& s) { s.WriteWord(4, 1, 7, true); },
                  "Out of range"},
        WordError{"writeWidth3", [](Tabella& s) { s.WriteWord(3, 0, 7, true); }, "Bad dimension"},
        // The position is checked first.
        WordError{"writeWidth8", [](Tabella& s) { s.WriteWord(8, 0, 7, true); }, "Out of range"},
        WordError{"signedWriteWidth0", [](Tabella& s) { s.WriteSignedWord(0, 0, 7, true); },
                  "Bad dimension"},
        WordError{"blockPastTheCount", [](Tabella& s) { s.SetBlock(2); },
                  "Block number NOT valid"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(TabellaConstruction, NeedsOneAddressPerBlock) {
    // Two addresses are refused for three blocks and, on the next line, for one, so a surplus is
    // as wrong as a shortage.
    EXPECT_EQ(Raised<ETabella>([] { Tabella(4, Addresses({1, 2}), 3, "C"); }), "num blocks");
    EXPECT_EQ(Raised<ETabella>([] { Tabella(4, Addresses({1, 2}), 1, "C"); }), "num blocks");
}

TEST(TabellaConstruction, StartsZeroedOnBlockZeroWithMemosZero) {
    const Tabella set(3, Addresses({0x100, 0x200, 0x300}), 3, "ABCDEFGHIJ");
    EXPECT_EQ(set.GetBlock(), 0u);
    EXPECT_EQ(set.GetBaseAddress(), 0x100u);
    // The ten-character code is cut to its first eight.
    EXPECT_EQ(set.Code(), "ABCDEFGH");
    for (unsigned b = 0; b < 3; ++b) {
        EXPECT_EQ(set.BlockMemo(b), "0");
        EXPECT_EQ(set.BlockImage(b), std::vector<std::uint8_t>(3, 0));
    }
    EXPECT_EQ(set.CurrentMemo(), "0");
}

// A set without blocks is legal but empty: the given code "C" is not kept, the base address reads
// 0, and even block 0 cannot be selected.
TEST(TabellaConstruction, WithoutBlocksHasNoWordsToReach) {
    Tabella set(4, Addresses({}), 0, "C");
    EXPECT_EQ(set.Code(), "");
    EXPECT_EQ(set.GetBaseAddress(), 0u);
    EXPECT_EQ(Raised<ETabella>([&] { set.ReadWord(1, 0); }), "Out of range");
    EXPECT_EQ(Raised<ETabella>([&] { set.SetBlock(0); }), "Block number NOT valid");
    // Must return quietly with no block to clear; an exception here would fail the test.
    set.ClearBlock();
}

// An entry needs both the log flag and a real change. The first write changes the word without the
// flag, the second has the flag but stores the same value, and neither is logged.
TEST(TabellaChangeLog, RecordsThePreviousWordOfChangedWritesOnly) {
    Tabella set = MakeSet(4, 2);
    set.WriteWord(2, 0, 0x0102, false);
    set.WriteWord(2, 0, 0x0102, true);
    EXPECT_TRUE(set.ChangeLog().empty());
    set.WriteWord(2, 0, 0x0304, true);
    // Stores 0xFF over a zero byte, so the second entry's previous word is 0.
    set.WriteSignedWord(1, 3, -1, true);
    ASSERT_EQ(set.ChangeLog().size(), 2u);
    EXPECT_EQ(set.ChangeLog()[0].width, 2);
    EXPECT_EQ(set.ChangeLog()[0].position, 0);
    EXPECT_EQ(set.ChangeLog()[0].previous, 0x0102u);
    EXPECT_EQ(set.ChangeLog()[1].previous, 0u);
    // Selecting another block discards the log, so entries do not carry over to it.
    set.SetBlock(1);
    EXPECT_TRUE(set.ChangeLog().empty());
}

TEST(TabellaBlocks, ClearBlockAndResetAllTouchTheirOwnScope) {
    Tabella set = MakeSet(2, 2);
    Poke(set, 0, {7, 8});
    set.SetBlock(1);
    Poke(set, 0, {9, 9});
    // Clears the current block 1 and leaves its memo empty, not "0"; block 0 keeps its bytes and
    // memo.
    set.ClearBlock();
    EXPECT_EQ(set.BlockImage(1), (std::vector<std::uint8_t>{0, 0}));
    EXPECT_EQ(set.BlockImage(0), (std::vector<std::uint8_t>{7, 8}));
    EXPECT_EQ(set.BlockMemo(1), "");
    EXPECT_EQ(set.BlockMemo(0), "0");
    // Zeroes block 0 as well, although it was not cleared before, and puts block 1's memo back to
    // "0" while the current memo reads empty.
    set.ResetAll();
    EXPECT_EQ(set.BlockImage(0), (std::vector<std::uint8_t>{0, 0}));
    EXPECT_EQ(set.BlockMemo(1), "0");
    EXPECT_EQ(set.CurrentMemo(), "");
}

TEST(TabellaEquals, ComparesBytesAndAddressesButNotMemosOrCodes) {
    Tabella set = MakeSet(4, 2);
    Poke(set, 1, {5});
    Tabella copy = set;
    EXPECT_TRUE(copy.Equals(set));
    copy.SetCurrentMemo("other");
    EXPECT_TRUE(copy.Equals(set));
    // The copies now stand on different blocks, and the changed byte is in block 1, so Equals has
    // to look beyond the current block of the other set.
    copy.SetBlock(1);
    Poke(copy, 3, {1});
    EXPECT_FALSE(copy.Equals(set));

    // Here an address differs while the bytes are still zero, which is enough to make the sets
    // unequal. A different code, as in the next set, is not.
    const Tabella moved(4, Addresses({0x1000, 0x2001}), 2, "TESTCODE");
    Tabella same = MakeSet(4, 2, "OTHER");
    EXPECT_TRUE(same.Equals(MakeSet(4, 2)));
    EXPECT_FALSE(moved.Equals(MakeSet(4, 2)));
    EXPECT_FALSE(MakeSet(4, 1).Equals(MakeSet(4, 2)));
    EXPECT_FALSE(MakeSet(5, 2).Equals(MakeSet(4, 2)));
}

} // namespace
