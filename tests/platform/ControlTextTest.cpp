#include "platform/ControlText.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform;

namespace {

struct EscapeCase {
    const char* what;
    std::string text;
    std::string shown;
    bool control;
};

class EscapeCases : public testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeCases, ControlCharactersComeOutEscapedAndPrintableTextAsItIs) {
    EXPECT_EQ(EscapeControls(GetParam().text), GetParam().shown);
    EXPECT_EQ(HasControlCharacters(GetParam().text), GetParam().control);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, EscapeCases,
    testing::Values(EscapeCase{"plain", "ZDMVA12B0CB004711", "ZDMVA12B0CB004711", false},
                    EscapeCase{"empty", "", "", false},
                    EscapeCase{"terminalEscape", "AM6\x1B[2J", "AM6\\x1B[2J", true},
                    EscapeCase{"lineBreaks", "a\r\nb\tc", "a\\x0D\\x0Ab\\x09c", true},
                    EscapeCase{"nulAndDel", std::string("x\0y\x7F", 4), "x\\x00y\\x7F", true},
                    // A backslash doubles, so "\x1B" typed as text stays apart from ESC.
                    EscapeCase{"backslash", "C:\\x1B", "C:\\\\x1B", false},
                    EscapeCase{"utf8",
                               "Cr\xC3\xA9"
                               "dit \xE2\x82\xAC",
                               "Cr\xC3\xA9"
                               "dit \xE2\x82\xAC",
                               false},
                    // U+009B is the one-character CSI of 8-bit terminals.
                    EscapeCase{"c1AsUtf8",
                               "a\xC2\x9B"
                               "b",
                               "a\\xC2\\x9Bb", true},
                    // Bytes of a Latin-1 ECU field that are not UTF-8.
                    EscapeCase{"latin1", "\xE9t\xE9", "\\xE9t\\xE9", false},
                    EscapeCase{"rawCsi",
                               "\x9B"
                               "31m",
                               "\\x9B31m", false},
                    EscapeCase{"overlong", "\xC0\xAF", "\\xC0\\xAF", false},
                    EscapeCase{"cutSequence", "\xE2\x82", "\\xE2\\x82", false}),
    [](const auto& info) { return std::string(info.param.what); });

} // namespace
