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

} // namespace
