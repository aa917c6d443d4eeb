/*
 * Runs a table of names through HeadlessRun::NameAndUnit and compares the bare name and unit it
 * returns, without an ECU or a program run.
 */
#include "console/headless/HeadlessRun.h"

#include <gtest/gtest.h>

#include <string>

using namespace console;

namespace {

TEST(NameAndUnit, TheBracketedEndOfANameIsItsUnit) {
    struct Case {
        const char* name;
        const char* bare;
        const char* unit;
    };
    // Spaces before the bracket go with it, so "Lambda trim  [%]" with two of them gives "Lambda
    // trim". A name without a unit comes back unchanged.
    const Case cases[] = {
        {"Battery voltage [V]", "Battery voltage", "V"},
        {"Water temp.[\xC2\xB0"
         "C]",
         "Water temp.",
         "\xC2\xB0"
         "C"},
        {"Lambda trim  [%]", "Lambda trim", "%"},
        {"Engine speed", "Engine speed", ""},
        // Not a unit: nothing before it, nothing in it, or not at the end.
        {"[V]", "[V]", ""},
        {"Throttle []", "Throttle []", ""},
        {"Mix [a] b", "Mix [a] b", ""},
        {"Odd ]", "Odd ]", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [bare, unit] = HeadlessRun::NameAndUnit(c.name);
        EXPECT_EQ(bare, c.bare);
        EXPECT_EQ(unit, c.unit);
    }
}

} // namespace
