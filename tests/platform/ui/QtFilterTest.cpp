/*
 * Checks how QtFilter turns descriptions and patterns separated by bars into a Qt dialog filter,
 * with patterns in parentheses and entries joined by double semicolons.
 */
#include "platform/ui/QtFilter.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

struct FilterCase {
    const char* filter;
    const char* qt;
};

class QtFilterCases : public testing::TestWithParam<FilterCase> {};

TEST_P(QtFilterCases, PairsEachDescriptionWithItsPatterns) {
    EXPECT_EQ(QtFilter(GetParam().filter), GetParam().qt);
}

// A description whose patterns are absent or empty comes back without parentheses.
INSTANTIATE_TEST_SUITE_P(
    Filters, QtFilterCases,
    testing::Values(FilterCase{"File *.dvl|*.lng;*.DVL", "File *.dvl (*.lng *.DVL)"},
                    FilterCase{"Mappa Files (*.mpp)|*.mpp;*.MPP|All|*",
                               "Mappa Files (*.mpp) (*.mpp *.MPP);;All (*)"},
                    FilterCase{"Only a description", "Only a description"},
                    FilterCase{"Empty patterns|", "Empty patterns"}, FilterCase{"", ""}));

} // namespace
