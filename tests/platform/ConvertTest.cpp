#include "platform/Convert.h"
#include "platform/FormatSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace platform;

namespace {

// Every test states its locale; none depends on the machine's.
class LocaleGuard {
public:
    LocaleGuard(char decimal, char dateSep, std::string dateFormat) : saved_(Formats()) {
        Formats().decimalSeparator = decimal;
        Formats().dateSeparator = dateSep;
        Formats().shortDateFormat = std::move(dateFormat);
    }
    ~LocaleGuard() { Formats() = saved_; }

private:
    FormatSettings saved_;
};

std::string ErrorOf(auto&& f) {
    try {
        f();
    } catch (const EConvertError& e) {
        return e.Message();
    }
    return "(no error)";
}

TEST(StrToInt, AcceptsPlainDecimalsWithSign) {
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
    for (const char* text : {"", "12a", " 12", "12 ", "+-1", "--1", "1.5", "0x10", "2147483648",
                             "-2147483649", "+", "-"}) {
        EXPECT_EQ(ErrorOf([&] { StrToInt(text); }),
                  "'" + std::string(text) + "' is not a valid integer value")
            << text;
    }
}

TEST(StrToFloat, ReadsTheLocaleSeparatorOnly) {
    {
        LocaleGuard l(',', '/', "dd/mm/yyyy");
        EXPECT_DOUBLE_EQ(StrToFloat("1,25"), 1.25);
        EXPECT_DOUBLE_EQ(StrToFloat(" -3,5E2 "), -350.0);
        EXPECT_EQ(ErrorOf([] { StrToFloat("1.25"); }),
                  "'1.25' is not a valid floating point value");
    }
    LocaleGuard l('.', '/', "dd/mm/yyyy");
    const std::pair<const char*, double> good[] = {{"1.25", 1.25}, {"12", 12},       {".5", 0.5},
                                                   {"5.", 5},      {"+2e-3", 0.002}, {"1E3", 1000}};
    for (const auto& [text, value] : good)
        EXPECT_DOUBLE_EQ(StrToFloat(text), value) << text;
    for (const char* text : {"", "x", ".", "1,25", "1e", "1e+", "1.2.3", "12abc", "- 1"})
        EXPECT_EQ(ErrorOf([&] { StrToFloat(text); }),
                  "'" + std::string(text) + "' is not a valid floating point value")
            << text;
}

TEST(FloatToStr, GeneralFormatWithFifteenDigits) {
    LocaleGuard l('.', '/', "dd/mm/yyyy");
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

TEST(Dates, RoundTripInTheShortDateFormat) {
    using namespace std::chrono;
    const year_month_day d{year(2024), month(2), day(9)};
    {
        LocaleGuard l('.', '/', "dd/mm/yyyy");
        EXPECT_EQ(DateToStr(d), "09/02/2024");
        EXPECT_EQ(StrToDate("9/2/2024"), d);
        EXPECT_EQ(StrToDate("09/02/24"), d);
    }
    {
        LocaleGuard l('.', '.', "d/m/yyyy");
        EXPECT_EQ(DateToStr(d), "9.2.2024");
        EXPECT_EQ(StrToDate("9.2.2024"), d);
    }
    LocaleGuard l('.', '-', "yyyy/mm/dd");
    EXPECT_EQ(DateToStr(d), "2024-02-09");
    EXPECT_EQ(StrToDate("2024-02-09"), d);
    EXPECT_EQ(StrToDate("02-09").year(), Today().year());
}

TEST(Dates, RefusesWhatIsNoCalendarDay) {
    LocaleGuard l('.', '/', "dd/mm/yyyy");
    for (const char* text : {"", "31/02/2024", "00/01/2024", "1/13/2024", "a/1/2024", "1//2024",
                             "1/1/2024/1", "29/02/2023"}) {
        EXPECT_EQ(ErrorOf([&] { StrToDate(text); }),
                  "'" + std::string(text) + "' is not a valid date")
            << text;
    }
    EXPECT_EQ(StrToDate("29/02/2024"),
              std::chrono::year_month_day(std::chrono::year(2024), std::chrono::month(2),
                                          std::chrono::day(29)));
}

} // namespace
