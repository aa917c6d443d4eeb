#include "platform/HexText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace platform;

namespace {

TEST(HexText, ReadsTheLeadingHexNumber) {
    const struct {
        std::string text;
        std::uint32_t value;
    } cases[] = {
        {"", 0},
        {"0", 0},
        {"1A", 0x1A},
        {"7F", 0x7F},
        {"ABCDEF01", 0xABCDEF01u},
        {"FFFFFFFF", 0xFFFFFFFFu},
        {"0123456789ABCDEF", 0x89ABCDEF}, // older digits are pushed out
        {std::string("\r\n \x17") + "7F", 0x7F},
        {"  \x17", 0},
        {"\t12", 0}, // only CR, LF, blank and 0x17 are skipped
        {"12 34", 0x12},
        {"A:B", 0xA},
        {"0017", 0x17},
        {"1a", 0x1}, // lower case ends the number
        {"9aF", 0x9},
        {"ff", 0},
        {"G1", 0},
        {"-1", 0},
        {"0x10", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadHexText(c.text), c.value) << '"' << c.text << '"';
}

TEST(HexText, WritesUpperCaseDigitsPaddedToAWidthAndBytesApart) {
    EXPECT_EQ(HexDigits(0x1A, 6), "00001A");
    EXPECT_EQ(HexDigits(0xABCDEF01u, 8), "ABCDEF01");
    // The width is the least: an address past 24 bits keeps its digits.
    EXPECT_EQ(HexDigits(0x1FFFFFFFFull, 6), "1FFFFFFFF");
    EXPECT_EQ(HexDigits(0, 2), "00");
    const std::uint8_t bytes[] = {0x05, 0xC2, 0xFF};
    EXPECT_EQ(HexBytes(bytes), "05 C2 FF");
    EXPECT_EQ(HexBytes({}), "");
    // What the writer gives, the reader takes back.
    EXPECT_EQ(ReadHexText(HexDigits(0x7F3C, 4)), 0x7F3Cu);
}

} // namespace
