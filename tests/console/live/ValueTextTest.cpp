/*
 * Compares AppendFixedText with FloatToStrF, text for text, over a large set of doubles.
 * Hand-picked edge values, a sweep over powers of ten and seeded random values are gathered first
 * and then repeated with the opposite sign. Each is formatted for every combination of separator,
 * precision and digit count. The separator is global state in Formats(), saved before the loops
 * and put back after them.
 */
#include "console/live/ValueText.h"
#include "platform/Convert.h"
#include "platform/FormatSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

using namespace console;
using namespace platform;

namespace {

// The per-frame formatter against the general converter it stands in for, over values that
// round every way: halves at each decimal, runs of nines, integers at the precision's edge,
// tiny and huge magnitudes, both signs, both decimal separators.
TEST(AppendFixedText, GivesTheConvertersTextForEveryValuePrecisionAndDigits) {
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.5,
                                  1.5,
                                  2.5,
                                  0.05,
                                  0.15,
                                  0.25,
                                  0.45,
                                  0.95,
                                  9.5,
                                  99.95,
                                  999999999.5,
                                  9999999999.0,
                                  9999999999.5,
                                  10000000000.0,
                                  12.3456,
                                  16383.75,
                                  -40.0,
                                  215.0,
                                  4294967295.0,
                                  -2147483648.0,
                                  1e-7,
                                  1.5e-7,
                                  123456789012345678.0,
                                  1e300,
                                  5e-324,
                                  std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN()};
    // 25 exponents by 7 mantissas give 175 values, several of them on a rounding half or just
    // beside it.
    for (int p = -12; p <= 12; ++p)
        for (double mantissa : {1.0, 4.99999, 5.0, 5.00001, 9.99999999, 1.25, 3.335})
            values.push_back(mantissa * std::pow(10.0, p));
    // A fixed seed makes a failing value come back on the next run.
    std::mt19937_64 random(20240305);
    std::uniform_int_distribution<std::uint64_t> bits;
    std::uniform_real_distribution<double> engineering(-70000.0, 70000.0);
    for (int k = 0; k < 3000; ++k) {
        values.push_back(engineering(random));
        double any;
        const std::uint64_t b = bits(random);
        // Any 64 bits form a double, so this also reaches NaNs, subnormals and extreme exponents;
        // memcpy takes the bits over without a forbidden pointer cast.
        std::memcpy(&any, &b, sizeof any);
        values.push_back(any);
    }
    // The size is taken once, before the loop, because each push_back grows the vector and a test
    // against values.size() would never end.
    for (std::size_t k = 0, n = values.size(); k < n; ++k)
        values.push_back(-values[k]);

    const char previous = Formats().decimalSeparator;
    long compared = 0;
    for (const char separator : {',', '.'}) {
        Formats().decimalSeparator = separator;
        for (const double value : values)
            for (const int precision : {1, 5, 10, 15, 18, 20})
                for (int digits = -1; digits <= 19; ++digits) {
                    // The text starts with an "x" to show that the function appends and leaves
                    // what is already there.
                    std::string fast = "x";
                    AppendFixedText(value, precision, digits, fast);
                    ASSERT_EQ(fast, "x" + FloatToStrF(value, FloatFormat::Fixed, precision, digits))
                        << value << " precision " << precision << " digits " << digits;
                    ++compared;
                }
    }
    Formats().decimalSeparator = previous;
    // 31 + 175 + 6000 values, doubled by sign, make 12412; with 2 separators, 6 precisions and 21
    // digit counts that is 3127824 comparisons. The lower bound fails the test if a loop is
    // emptied by mistake.
    EXPECT_GT(compared, 1000000);
}

} // namespace
