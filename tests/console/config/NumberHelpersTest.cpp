/*
 * Pins down how number text with either decimal mark becomes local text, and how doubles become
 * int and unsigned values. Each test runs a table of inputs and prints the failing input. The
 * decimal separator is process-wide state in Formats(), which the first test switches between
 * point and comma.
 */
#include "console/config/NumberHelpers.h"

#include "platform/FormatSettings.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

using namespace console;
using namespace platform;

TEST(NumberHelpers, ToLocalNumberTextOnBothSeparators) {
    struct Case {
        const char* text;
        const char* point;
        const char* comma;
    };
    // Both marks are read as decimal whichever separator is set, and reading stops where the
    // number ends: "1,2,3" gives 1.2. Text with no leading number gives 0.
    const Case cases[] = {
        {"1,25", "1.25", "1,25"}, {"1.25", "1.25", "1,25"},    {"abc", "0", "0"},
        {"", "0", "0"},           {" -2.5kg", "-2.5", "-2,5"}, {"1,2,3", "1.2", "1,2"},
        {"1e3", "1000", "1000"},  {"0,1", "0.1", "0,1"},
    };
    // EXPECT_EQ carries on after a mismatch, so a failing case still reaches the restore.
    const char saved = Formats().decimalSeparator;
    for (const Case& c : cases) {
        Formats().decimalSeparator = '.';
        EXPECT_EQ(ToLocalNumberText(c.text), c.point) << c.text;
        Formats().decimalSeparator = ',';
        EXPECT_EQ(ToLocalNumberText(c.text), c.comma) << c.text;
    }
    Formats().decimalSeparator = saved;
}

TEST(NumberHelpers, RoundingHalvesUpAndSaturating) {
    struct IntCase {
        double x;
        int expected;
    };
    // Halves go towards plus infinity, so -2.5 gives -2, where std::round would give -3.
    for (const IntCase c : {IntCase{2.5, 3},
                            {-2.5, -2},
                            {2.4999, 2},
                            {0.0, 0},
                            {NAN, 0},
                            {-0.5, 0},
                            {-0.51, -1},
                            {2147483646.5, INT_MAX},
                            {3e9, INT_MAX},
                            {-3e9, INT_MIN},
                            {INFINITY, INT_MAX}})
        EXPECT_EQ(RoundToInt(c.x), c.expected) << c.x;

    struct UIntCase {
        double x;
        unsigned expected;
    };
    for (const UIntCase c : {UIntCase{-1.0, 0u},
                             {0.0, 0u},
                             {NAN, 0u},
                             {0.5, 1u},
                             {0.49, 0u},
                             {4294967294.5, UINT_MAX},
                             {5e9, UINT_MAX},
                             {7.5, 8u}})
        EXPECT_EQ(RoundToUInt(c.x), c.expected) << c.x;
}
