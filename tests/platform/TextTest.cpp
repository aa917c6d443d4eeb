/*
 * Checks trimming in two ways: a table of texts run through Trim, and TrimWhere with the choice of
 * characters left to the caller. Each row of the table becomes a test of its own, so one failing
 * text does not hide the others.
 */
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform;

namespace {

struct TrimCase {
    std::string text;
    std::string trimmed;
};

class TrimCases : public testing::TestWithParam<TrimCase> {};

TEST_P(TrimCases, DropsBlanksAndControlCharactersAtBothEndsOnly) {
    EXPECT_EQ(Trim(GetParam().text), GetParam().trimmed);
}

INSTANTIATE_TEST_SUITE_P(Texts, TrimCases,
                         testing::Values(TrimCase{"  COM1\t\r\n", "COM1"},
                                         TrimCase{"\x01\x1F 8 ", "8"}, TrimCase{"a b", "a b"},
                                         TrimCase{" \t ", ""}, TrimCase{"", ""},
                                         // DEL and bytes above ASCII are text.
                                         TrimCase{"\x7F"
                                                  "x\x7F",
                                                  "\x7F"
                                                  "x\x7F"},
                                         TrimCase{"\xE9 ", "\xE9"}));

TEST(TrimWhere, DropsOnlyWhatTheCallerNames) {
    // Only tabs match here, so trimming at the front stops at the blank, and the tab behind that
    // blank stays.
    auto tabs = [](unsigned char c) { return c == '\t'; };
    EXPECT_EQ(TrimWhere("\t \tx\t", tabs), " \tx");
}

} // namespace
