/*
 * Runs ReadHexText over a table of texts, each paired with the 32-bit number it must give.
 */
#include "console/live/HexText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

struct HexCase {
    std::string text;
    std::uint32_t expected;
};

class HexTextTest : public testing::TestWithParam<HexCase> {};

TEST_P(HexTextTest, ReadsTheLeadingHexNumber) {
    EXPECT_EQ(ReadHexText(GetParam().text), GetParam().expected) << "text: " << GetParam().text;
}

// Sixteen digits keep only their low 32 bits, and a lower-case letter ends the number, so "1a"
// gives 1. Leading blanks, CR, LF and byte 0x17 are skipped, but a tab is not. The literal is
// split after \x17 because the escape would otherwise swallow the 7F.
INSTANTIATE_TEST_SUITE_P(Texts, HexTextTest,
                         testing::Values(HexCase{"", 0}, HexCase{"1A", 0x1A},
                                         HexCase{"0123456789ABCDEF", 0x89ABCDEF},
                                         HexCase{"FFFFFFFF", 0xFFFFFFFF},
                                         HexCase{"\r\n \x17"
                                                 "7F",
                                                 0x7F},
                                         HexCase{"  \x17", 0}, HexCase{"1a", 0x1}, HexCase{"ff", 0},
                                         HexCase{"12 34", 0x12}, HexCase{"\t12", 0},
                                         HexCase{"G1", 0}, HexCase{"A:B", 0xA},
                                         HexCase{"0017", 0x17}));

} // namespace
