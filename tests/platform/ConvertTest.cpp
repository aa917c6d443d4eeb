/*
 * Checks the conversions between text and integers, floating point numbers and dates. Most
 * expectations are tables of texts and values; the fixed format is also compared with a second,
 * plainer implementation over a large set of values. Float and date conversions read the global
 * Formats(), so their tests hold a LocaleGuard for as long as they need given settings.
 */
#include "platform/Convert.h"
#include "platform/FormatSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Every test states its locale; none depends on the machine's.
class LocaleGuard {
public:
    // The settings are copied into saved_ before the body changes them.
    LocaleGuard(char decimal, char dateSep, std::string dateFormat) : saved_(Formats()) {
        Formats().decimalSeparator = decimal;
        Formats().dateSeparator = dateSep;
        Formats().shortDateFormat = std::move(dateFormat);
    }
    // Also runs when a fatal assertion leaves the test early. Nested guards are undone in reverse
    // order, so each one brings back what it found.
    ~LocaleGuard() { Formats() = saved_; }

private:
    FormatSettings saved_;
};

// Returns the conversion error's text, so that one comparison checks both that f failed and what
// it said. Other exceptions pass through, and the text for no error matches none of the messages
// expected here.
std::string ErrorOf(auto&& f) {
    try {
        f();
    } catch (const EConvertError& e) {
        return e.Message();
    }
    return "(no error)";
}

TEST(StrToInt, AcceptsPlainDecimalsWithSign) {
    // Leading zeros do not mean octal, and both ends of the 32-bit range are accepted.
    const std::pair<const char*, int> cases[] = {
        {"0", 0},
        {"42", 42},
        {"-17", -17},
        {"+8", 8},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<int>::min()},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(StrToInt(text), value) << text;
}

TEST(StrToInt, RefusesEverythingElseNamingTheText) {
    // Blanks on either side, doubled or lone signs, fractions, a hex prefix and the first value
    // beyond each end of the range are all refused.
    for (const char* text : {"", "12a", " 12", "12 ", "+-1", "--1", "1.5", "0x10", "2147483648",
                             "-2147483649", "+", "-"}) {
        EXPECT_EQ(ErrorOf([&] { StrToInt(text); }),
                  "'" + std::string(text) + "' is not a valid integer value")
            << text;
    }
}

TEST(StrToFloat, ReadsTheLocaleSeparatorOnly) {
    {
        // With a comma as separator the point is an error, not a second choice. Blanks around the
        // number are accepted, unlike in StrToInt: " -3,5E2 " is -3.5 times 100.
        LocaleGuard l(',', '/', "dd/mm/yyyy");
        EXPECT_DOUBLE_EQ(StrToFloat("1,25"), 1.25);
        EXPECT_DOUBLE_EQ(StrToFloat(" -3,5E2 "), -350.0);
        EXPECT_EQ(ErrorOf([] { StrToFloat("1.25"); }),
                  "'1.25' is not a valid floating point value");
    }
    // The comma guard ended with its block, so this one saves the settings that stood before the
    // test.
    LocaleGuard l('.', '/', "dd/mm/yyyy");
    // Digits may be missing on one side of the separator but not on both: ".5" and "5." are read,
    // while "." is refused below.
    const std::pair<const char*, double> good[] = {{"1.25", 1.25}, {"12", 12},       {".5", 0.5},
                                                   {"5.", 5},      {"+2e-3", 0.002}, {"1E3", 1000}};
    for (const auto& [text, value] : good)
        EXPECT_DOUBLE_EQ(StrToFloat(text), value) << text;
    // An exponent needs at least one digit, and a sign must touch its number.
    for (const char* text : {"", "x", ".", "1,25", "1e", "1e+", "1.2.3", "12abc", "- 1"})
        EXPECT_EQ(ErrorOf([&] { StrToFloat(text); }),
                  "'" + std::string(text) + "' is not a valid floating point value")
            << text;
}

TEST(FloatToStr, GeneralFormatWithFifteenDigits) {
    LocaleGuard l('.', '/', "dd/mm/yyyy");
    // The table marks where the exponent form begins: 0.0001 is still plain and 0.00001 is not;
    // fifteen integer digits are plain and 1e15, with sixteen, is not. A third shows the cut at 15
    // significant digits.
    const std::pair<double, const char*> cases[] = {
        {0.0, "0"},         {1.25, "1.25"},
        {-2.5, "-2.5"},     {100.0, "100"},
        {0.1, "0.1"},       {1.0 / 3.0, "0.333333333333333"},
        {0.0001, "0.0001"}, {0.00001, "1E-5"},
        {1.5e-7, "1.5E-7"}, {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},     {-1.5e20, "-1.5E20"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(FloatToStr(value), text) << value;
    LocaleGuard comma(',', '/', "dd/mm/yyyy");
    EXPECT_EQ(FloatToStr(1.25), "1,25");
}

TEST(FloatToStrF, FixedDecimalsAndExponentFallback) {
    LocaleGuard l('.', '/', "dd/mm/yyyy");
    struct Case {
        double value;
        int precision, digits;
        const char* text;
    };
    // Precision is applied before the decimals: 123.456 at precision 4 becomes 123.5 and is then
    // padded to 123.50. 12345 has five integer digits, too many for precision 4, so it turns into
    // 1.235E4. Halves go away from zero, as in -12.3, and a result of zero loses its minus.
    const Case cases[] = {
        {1234.5678, 10, 2, "1234.57"}, {2.0, 10, 3, "2.000"},
        {-0.001, 10, 1, "0.0"},        {0.5, 10, 0, "1"},
        {-12.25, 10, 1, "-12.3"},      {123.456, 4, 2, "123.50"},
        {9999.0, 4, 1, "9999.0"},      {12345.0, 4, 0, "1.235E4"},
        {0.0, 10, 2, "0.00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatToStrF(c.value, FloatFormat::Fixed, c.precision, c.digits), c.text)
            << c.value << " " << c.precision << " " << c.digits;
    LocaleGuard comma(',', '/', "dd/mm/yyyy");
    EXPECT_EQ(FloatToStrF(3.14159, FloatFormat::Fixed, 10, 2), "3,14");
}

// The fixed form made the plain way, as decimal text: printf's 18 correctly rounded digits,
// rounded again by hand half away from zero. Where the integer part does not fit the precision
// the converter gives its general form, which its own table checks.
std::string PlainFixed(double value, int precision, int digits) {
    // The same limits are expected of the converter: the test below also passes precision 20 and
    // digits -1 and 19, which count as 18, 0 and 18.
    precision = std::clamp(precision, 1, 18);
    digits = std::clamp(digits, 0, 18);
    if (!std::isfinite(value))
        return std::isnan(value) ? "NAN" : value < 0 ? "-INF" : "INF";
    // d holds the significant digits without a separator, and point says how many of them stand
    // before it. 1234.5678 has digits starting 12345678 and point 4; 0.05 has point -1.
    std::string d = "0";
    int point = 1;
    if (value != 0) {
        char text[64];
        std::snprintf(text, sizeof text, "%.17e", std::fabs(value));
        char* e = std::strchr(text, 'e');
        // Skips text[1], the C library's own decimal separator, whichever character that is.
        d = std::string(1, text[0]) + std::string(text + 2, e);
        // The printed exponent counts from the first digit, so one is added: e+03 means four
        // integer digits.
        point = std::atoi(e + 1) + 1;
    }
    // Shortens d to its first keep digits. A negative keep lies left of even the first digit's
    // neighbour, so nothing can round up and the value becomes zero.
    auto round = [&](int keep) {
        if (keep >= static_cast<int>(d.size()))
            return;
        const bool up = keep >= 0 && d[static_cast<std::size_t>(keep)] >= '5';
        d.resize(static_cast<std::size_t>(std::max(keep, 0)));
        int i = keep - 1;
        // Carries through a run of nines. For 9.5 with one digit kept, the 9 turns into 0 and i
        // runs to -1.
        for (; up && i >= 0 && d[static_cast<std::size_t>(i)] == '9'; --i)
            d[static_cast<std::size_t>(i)] = '0';
        if (up && i >= 0)
            ++d[static_cast<std::size_t>(i)];
        // The carry left the front, so a new leading 1 is needed: 9.5 becomes 10 with point 2.
        // With keep 0 no digit is left and the 1 stands alone, which is how 0.5 becomes 1.
        if (up && i < 0) {
            d.insert(d.begin(), '1');
            ++point;
        }
        // Brings every form of zero, the empty text included, back to the single digit with point
        // 1 that the code below relies on.
        if (d.find_first_not_of('0') == std::string::npos) {
            d = "0";
            point = 1;
        }
    };
    // The two roundings must stay separate and in this order. 0.4453125 at precision 2 and one
    // decimal becomes 0.45 and then 0.5; rounding once would give 0.4.
    round(precision);
    const bool zero = d.find_first_not_of('0') == std::string::npos;
    // Tested after the rounding, because a carry can lengthen the integer part: 9999999999.5 at
    // precision 10 becomes 10000000000, eleven digits, and takes the general form.
    if (!zero && point > precision)
        return FloatToStrF(value, FloatFormat::General, precision, 0);
    // Keeps the integer digits and the decimals wanted. For a tiny value the sum is negative and
    // the result is zero.
    round(point + digits);
    // Gives 0 for positions outside d, which fills both sides: 0.05 with three decimals reads
    // positions -1, 0 and 1 and yields 050.
    auto at = [&](int k) {
        return k >= 0 && k < static_cast<int>(d.size()) ? d[static_cast<std::size_t>(k)] : '0';
    };
    // The sign is decided on the rounded digits, so -0.001 with one decimal comes out as 0.0.
    std::string out = value < 0 && d.find_first_not_of('0') != std::string::npos ? "-" : "";
    if (point <= 0)
        out += '0';
    for (int k = 0; k < point; ++k)
        out += at(k);
    if (digits > 0) {
        out += Formats().decimalSeparator;
        for (int j = 0; j < digits; ++j)
            out += at(point + j);
    }
    return out;
}

// Over values that round every way: halves at each decimal, runs of nines, integers at the
// precision's edge, tiny and huge magnitudes, both signs, both decimal separators; appended
// after text that must stay.
TEST(FloatToStrF, FixedFormMatchesThePlainDecimalRoundingEverywhere) {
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
    for (int p = -12; p <= 12; ++p)
        for (double mantissa : {1.0, 4.99999, 5.0, 5.00001, 9.99999999, 1.25, 3.335})
            values.push_back(mantissa * std::pow(10.0, p));
    // A fixed seed, so that a failing value comes up again on the next run.
    std::mt19937_64 random(20240305);
    std::uniform_int_distribution<std::uint64_t> bits;
    std::uniform_real_distribution<double> engineering(-70000.0, 70000.0);
    for (int k = 0; k < 3000; ++k) {
        values.push_back(engineering(random));
        double any;
        const std::uint64_t b = bits(random);
        // Any 64 bits taken as a double reach every exponent, subnormals, infinities and NaNs,
        // which the evenly spread range above hardly touches.
        std::memcpy(&any, &b, sizeof any);
        values.push_back(any);
    }
    // The size is read once, before the loop appends to the same vector; read anew on each round,
    // it would never be reached.
    for (std::size_t k = 0, n = values.size(); k < n; ++k)
        values.push_back(-values[k]);

    long compared = 0;
    for (const char separator : {',', '.'}) {
        LocaleGuard locale(separator, '/', "dd/mm/yyyy");
        for (const double value : values)
            for (const int precision : {1, 5, 10, 15, 18, 20})
                for (int digits = -1; digits <= 19; ++digits) {
                    const std::string plain = PlainFixed(value, precision, digits);
                    ASSERT_EQ(FloatToStrF(value, FloatFormat::Fixed, precision, digits), plain)
                        << value << " precision " << precision << " digits " << digits;
                    // AppendFixed must add the same text as FloatToStrF returns and leave what is
                    // already in the string alone.
                    std::string appended = "x";
                    AppendFixed(appended, value, precision, digits);
                    ASSERT_EQ(appended, "x" + plain);
                    ++compared;
                }
    }
    // Guards against loops that compare next to nothing. 6206 values and their negatives, with 2
    // separators, 6 precisions and 21 digit counts, make 3127824 comparisons.
    EXPECT_GT(compared, 1000000);
}

TEST(Dates, RoundTripInTheShortDateFormat) {
    using namespace std::chrono;
    const year_month_day d{year(2024), month(2), day(9)};
    {
        // Writing pads to two digits as the format says, while reading also takes single digits
        // and a two-digit year.
        LocaleGuard l('.', '/', "dd/mm/yyyy");
        EXPECT_EQ(DateToStr(d), "09/02/2024");
        EXPECT_EQ(StrToDate("9/2/2024"), d);
        EXPECT_EQ(StrToDate("09/02/24"), d);
    }
    {
        // The slash in the format stands for the date separator, so d/m/yyyy with a point gives
        // 9.2.2024.
        LocaleGuard l('.', '.', "d/m/yyyy");
        EXPECT_EQ(DateToStr(d), "9.2.2024");
        EXPECT_EQ(StrToDate("9.2.2024"), d);
    }
    LocaleGuard l('.', '-', "yyyy/mm/dd");
    EXPECT_EQ(DateToStr(d), "2024-02-09");
    EXPECT_EQ(StrToDate("2024-02-09"), d);
    // With two parts the year is taken from today, and the month comes before the day as in the
    // format.
    EXPECT_EQ(StrToDate("02-09").year(), Today().year());
}

TEST(Dates, RefusesWhatIsNoCalendarDay) {
    LocaleGuard l('.', '/', "dd/mm/yyyy");
    // Covers a day the month lacks, day 0, month 13, a letter, an empty part, a fourth part and 29
    // February outside a leap year.
    for (const char* text : {"", "31/02/2024", "00/01/2024", "1/13/2024", "a/1/2024", "1//2024",
                             "1/1/2024/1", "29/02/2023"}) {
        EXPECT_EQ(ErrorOf([&] { StrToDate(text); }),
                  "'" + std::string(text) + "' is not a valid date")
            << text;
    }
    // 2024 is a leap year, so the same day is accepted.
    EXPECT_EQ(StrToDate("29/02/2024"),
              std::chrono::year_month_day(std::chrono::year(2024), std::chrono::month(2),
                                          std::chrono::day(29)));
}

} // namespace
