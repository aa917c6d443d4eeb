/*
 * Checks the helpers that build and test link frames: the checksum, the check of a received frame,
 * and the conversion between hex digits and numbers.
 */
#include "console/link/LinkFrames.h"

#include <gtest/gtest.h>

using namespace console;
namespace {

TEST(LinkFrames, ChecksumsOfTheFixedFrames) {
    // The checksum is the low byte of the sum of the characters: 3A + 4F + 4B + 21 gives F5, while
    // \":PAS\" adds up to 11E and keeps 1E.
    EXPECT_EQ(FrameChecksum(":OK!"), 0xF5);
    EXPECT_EQ(FrameChecksum(":PAS"), 0x1E);
    EXPECT_EQ(FrameChecksum(":?"), 'y');
    EXPECT_EQ(FrameChecksum(":D0000000008"), 'f');
    EXPECT_EQ(FrameChecksum(":T0000000008"), 'v');
    EXPECT_EQ(FrameChecksum(":G0000000008"), 'i');
}

TEST(LinkFrames, ChecksumClosesAFrameOnlyWhenItsLastByteSumsTheRest) {
    const std::pair<std::string, bool> frames[] = {
        {":?y", true},
        {":?z", false},
        {":OK!\xF5", true},
        {":OK!\xF4", false},
        {std::string(1, '\0'), true},
        {"", false},
    };
    for (const auto& [frame, closes] : frames)
        EXPECT_EQ(ChecksumCloses(frame.data(), frame.size()), closes) << frame.size();
}

TEST(LinkFrames, DigitsAndNibblesOnlyUpperCaseHex) {
    const std::pair<char, unsigned> digits[] = {{'0', 0},    {'9', 9},    {'A', 10},   {'F', 15},
                                                {'a', 1000}, {'G', 1000}, {':', 1000}, {' ', 1000}};
    for (const auto& [digit, nibble] : digits)
        EXPECT_EQ(DigitToNibble(digit), nibble) << digit;
    EXPECT_EQ(NibbleToDigit(0), '0');
    EXPECT_EQ(NibbleToDigit(11), 'B');
    EXPECT_EQ(NibbleToDigit(16), '?');
    // A byte built from a bad digit exceeds 255.
    EXPECT_GT(16 * DigitToNibble('a') + DigitToNibble('0'), 255u);
    std::string text;
    AppendHex(text, 0x0002FFFC, 8);
    EXPECT_EQ(text, "0002FFFC");
}

} // namespace
