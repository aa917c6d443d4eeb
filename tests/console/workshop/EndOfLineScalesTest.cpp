/*
 * Checks the conversions between the end-of-line block's raw bytes and the texts shown for them.
 * Scaled fields are taken from byte to text and back under both decimal separators, then through
 * the check that runs when a field is left. Dates, the hour meter and the block's own decoding and
 * encoding follow. The scale and date texts depend on the global settings behind Formats(), so
 * those tests hold a Locale for as long as they convert. Digits turns bytes into the hex text that
 * EndOfLineBlock::Decode takes, which lets a test place a value at a known position.
 */
#include "console/workshop/EndOfLineScales.h"
#include "console/workshop/EndOfLineBlock.h"
#include "platform/Convert.h"
#include "platform/FormatSettings.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace console;
using namespace platform;

namespace {

using S = EndOfLineScales;

// Point or comma as the decimal separator, day first, restored afterwards.
class Locale {
public:
    // The copy is taken in the initializer list, before the body changes anything, so it holds the
    // settings as they were.
    explicit Locale(char decimal) : saved_(Formats()) {
        Formats().decimalSeparator = decimal;
        Formats().dateSeparator = '/';
        Formats().shortDateFormat = "dd/mm/yyyy";
    }
    // Puts back the whole structure, so changes a test makes to Formats() after building its
    // Locale are undone as well, even when an assertion ends the test early.
    ~Locale() { Formats() = saved_; }

private:
    FormatSettings saved_;
};

// Works on its own copy and turns a table's point text into the text expected under the comma
// locale: "-0.39" becomes "-0,39".
std::string Comma(std::string text) {
    for (char& c : text)
        if (c == '.')
            c = ',';
    return text;
}

// ---- scales both ways -------------------------------------------------------------------------

struct ScaleCase {
    const char* what;
    std::string (*show)(std::uint8_t);
    std::uint8_t (*back)(const std::string&);
    std::uint8_t raw;
    const char* shown;
    // Held apart from raw so that a case could state a byte that does not survive the trip; in the
    // present cases both are equal.
    std::uint8_t rawBack;
};

class Scales : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(Scales, RawToTextAndBackWithEitherSeparator) {
    const auto& c = GetParam();
    {
        // The inner block ends this locale before the comma one starts, so both save and restore
        // the settings the test began with.
        Locale point('.');
        EXPECT_EQ(c.show(c.raw), c.shown);
        EXPECT_EQ(c.back(c.shown), c.rawBack);
    }
    Locale comma(',');
    EXPECT_EQ(c.show(c.raw), Comma(c.shown));
    EXPECT_EQ(c.back(Comma(c.shown)), c.rawBack);
}

// The idle scale moves 0.39 per step from -49.92, so byte 127 gives 49.53 - 49.92 = -0.39. The CO
// scale moves about 0.00781 per step, so "0.023" divides to about 2.94 and must be rounded to 3,
// not cut to 2.
INSTANTIATE_TEST_SUITE_P(
    Bytes, Scales,
    ::testing::Values(ScaleCase{"co128", S::CoText, S::CoRaw, 128, "1.000", 128},
                      // Shown rounded down, and still read back as the byte it was.
                      ScaleCase{"co3", S::CoText, S::CoRaw, 3, "0.023", 3},
                      ScaleCase{"co0", S::CoText, S::CoRaw, 0, "0.000", 0},
                      ScaleCase{"co255", S::CoText, S::CoRaw, 255, "1.992", 255},
                      ScaleCase{"idle0", S::IdleText, S::IdleRaw, 0, "-49.92", 0},
                      ScaleCase{"idle255", S::IdleText, S::IdleRaw, 255, "49.53", 255},
                      ScaleCase{"idle128", S::IdleText, S::IdleRaw, 128, "0.00", 128},
                      ScaleCase{"idle127", S::IdleText, S::IdleRaw, 127, "-0.39", 127}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(Scales, EveryIdleByteComesBackAsItWasRead) {
    // The idle fields cannot be edited: each write must store what was read.
    Locale point('.');
    // The counter is an int because an eight-bit one would wrap from 255 to 0 and the loop would
    // not end.
    for (int raw = 0; raw < 256; ++raw) {
        const auto byte = static_cast<std::uint8_t>(raw);
        EXPECT_EQ(S::IdleRaw(S::IdleText(byte)), byte) << S::IdleText(byte);
    }
}

// ---- every byte of every scaled field, read, shown and read back ------------------------------

std::string Digits(const std::vector<std::uint8_t>& bytes);

struct ScaledField {
    const char* name;
    // Position in the block.
    int at;
    // The accessors are plain function pointers, so the lambdas in the table must not capture
    // anything.
    std::uint8_t (*read)(const EndOfLineBlock&);
    void (*write)(EndOfLineBlock&, std::uint8_t);
    std::string (*show)(std::uint8_t);
    std::uint8_t (*back)(const std::string&);
    // The display: raw x gain + offset with this many decimals.
    double gain;
    double offset;
    int decimals;
    // What leaving the field turns the byte into.
    std::optional<std::string> (*check)(const std::string&);
    // The lowest and highest raw byte, both included, that the check lets through. For the
    // injection total 121 shows as 0.945 and 135 as 1.055; for idle 115 and 141 show as -5.07 and
    // 5.07.
    int low;
    int high;
};

// Lets GoogleTest print a failing parameter by its field name instead of dumping the bytes of its
// pointers.
std::ostream& operator<<(std::ostream& out, const ScaledField& field) {
    return out << field.name;
}

// Full scale over the highest byte: 255 shows as 1.992, which makes one step about 0.00781.
constexpr double kCoGain = 1.992 / 255;
// The span from -49.92 to 49.53 is 99.45, which makes one step 0.39.
constexpr double kIdleGain = 99.45 / 255;

// The expected positions, scales and limits are written out here rather than taken from
// EndOfLineScales, so a change there has to be matched by hand. COMin accepts the whole byte
// range, so its check can rewrite only text at or beyond the ends.
const ScaledField kScaledFields[] = {
    {"COMin0", 2, [](const EndOfLineBlock& b) { return b.coMin[0]; },
     [](EndOfLineBlock& b, std::uint8_t v) { b.coMin[0] = v; }, S::CoText, S::CoRaw, kCoGain, 0, 3,
     S::CoMinCheck, 0, 255},
    {"COMin1", 3, [](const EndOfLineBlock& b) { return b.coMin[1]; },
     [](EndOfLineBlock& b, std::uint8_t v) { b.coMin[1] = v; }, S::CoText, S::CoRaw, kCoGain, 0, 3,
     S::CoMinCheck, 0, 255},
    {"CInjTotale0", 4, [](const EndOfLineBlock& b) { return b.injectionTotal[0]; },
     [](EndOfLineBlock& b, std::uint8_t v) { b.injectionTotal[0] = v; }, S::CoText, S::CoRaw,
     kCoGain, 0, 3, S::InjectionTotalCheck, 121, 135},
    {"CInjTotale1", 5, [](const EndOfLineBlock& b) { return b.injectionTotal[1]; },
     [](EndOfLineBlock& b, std::uint8_t v) { b.injectionTotal[1] = v; }, S::CoText, S::CoRaw,
     kCoGain, 0, 3, S::InjectionTotalCheck, 121, 135},
    {"Idle0", 54, [](const EndOfLineBlock& b) { return b.idle[0]; },
     [](EndOfLineBlock& b, std::uint8_t v) { b.idle[0] = v; }, S::IdleText, S::IdleRaw, kIdleGain,
     -49.92, 2, S::IdleCheck, 115, 141},
    {"Idle1", 55, [](const EndOfLineBlock& b) { return b.idle[1]; },
     [](EndOfLineBlock& b, std::uint8_t v) { b.idle[1] = v; }, S::IdleText, S::IdleRaw, kIdleGain,
     -49.92, 2, S::IdleCheck, 115, 141},
};

class EveryByte : public ::testing::TestWithParam<ScaledField> {};

TEST_P(EveryByte, IsShownOnItsScaleAndWrittenBackAsItWasRead) {
    const ScaledField& field = GetParam();
    for (const char separator : {'.', ','}) {
        Locale locale(separator);
        for (int value = 0; value < 256; ++value) {
            const auto byte = static_cast<std::uint8_t>(value);
            // A nonzero filler makes a field decoded from the wrong position show up, as it would
            // read 0x5A instead of the value under test.
            std::vector<std::uint8_t> bytes(EndOfLineBlock::kReadSize, 0x5A);
            bytes[static_cast<std::size_t>(field.at)] = byte;
            EndOfLineBlock block = EndOfLineBlock::Decode(Digits(bytes));
            // Widened to int so that a failure prints a number and not a character.
            ASSERT_EQ(int{field.read(block)}, value);

            const std::string shown = field.show(field.read(block));
            const auto point = shown.find(separator);
            ASSERT_NE(point, std::string::npos) << shown;
            // Counts the digits after the separator: "1.000" has five characters with the point at
            // index 1, and 5 - 1 - 1 is 3.
            EXPECT_EQ(shown.size() - point - 1, static_cast<std::size_t>(field.decimals)) << shown;
            // Within half a unit of the last decimal (and the rounding to 4 significant digits).
            const double step = std::pow(10.0, -field.decimals);
            // StrToFloat follows the current separator, so it must run under the same locale as
            // the display. Byte 3 is 0.0234 exactly scaled and 0.023 shown, which is inside the
            // 0.00055 allowed.
            EXPECT_NEAR(StrToFloat(shown), value * field.gain + field.offset, 0.55 * step) << shown;

            // The byte goes back through the block and Encode, so the position is checked for
            // writing as well as for reading.
            field.write(block, field.back(shown));
            EXPECT_EQ(int{block.Encode()[static_cast<std::size_t>(field.at)]}, value) << shown;
        }
    }
}

TEST_P(EveryByte, LeavingTheFieldKeepsItsRangeAndTheRewrittenTextReadsBackInside) {
    const ScaledField& field = GetParam();
    Locale point('.');
    for (int value = 0; value < 256; ++value) {
        const std::string shown = field.show(static_cast<std::uint8_t>(value));
        const auto rewritten = field.check(shown);
        // No rewritten text means that the field keeps what it showed, so that text is what gets
        // stored.
        const int stored = field.back(rewritten.value_or(shown));
        if (value >= field.low && value <= field.high) {
            // The ends themselves may be rewritten, but only to their own text.
            EXPECT_EQ(stored, value) << shown;
        } else {
            EXPECT_TRUE(rewritten.has_value()) << shown;
            // Values outside go to the nearer end. An injection total of 100 shows as 0.781, is
            // rewritten to "0.945" and reads back as 121.
            EXPECT_EQ(stored, value < field.low ? field.low : field.high) << shown;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fields, EveryByte, ::testing::ValuesIn(kScaledFields),
                         [](const auto& info) { return std::string(info.param.name); });

struct TypedCase {
    const char* typed;
    std::uint8_t raw;
};

class TypedCo : public ::testing::TestWithParam<TypedCase> {};

// Typed text may lie off the scale, so the result is held to 0 and 255. Without that, 2.5 would
// come to 320, which wraps to 64 in a byte.
TEST_P(TypedCo, TypedValuesStayInsideTheByteRange) {
    Locale point('.');
    EXPECT_EQ(S::CoRaw(GetParam().typed), GetParam().raw);
}

INSTANTIATE_TEST_SUITE_P(Texts, TypedCo,
                         ::testing::Values(TypedCase{"0.9", 115}, TypedCase{"1.992", 255},
                                           TypedCase{"1.993", 255}, TypedCase{"2.5", 255},
                                           TypedCase{"1E3", 255}, TypedCase{"-0.001", 0},
                                           TypedCase{"-3", 0}));

// Under the point locale "1,5" is no number, and neither is an empty text. The error also passes
// through a field's check, so a caller has to be ready for it there too.
TEST(Scales, TextThatIsNotANumberIsAConversionError) {
    Locale point('.');
    EXPECT_THROW(S::CoRaw("1,5"), EConvertError);
    EXPECT_THROW(S::CoRaw(""), EConvertError);
    EXPECT_THROW(S::IdleRaw("abc"), EConvertError);
    EXPECT_THROW(S::CoMinCheck("x"), EConvertError);
}

// ---- the checks when a field is left ----------------------------------------------------------

struct CheckCase {
    const char* what;
    std::optional<std::string> (*check)(const std::string&);
    const char* typed;
    // Empty when the typed text may stay as it is, otherwise the text that replaces it.
    std::optional<std::string> rewritten;
};

class Checks : public ::testing::TestWithParam<CheckCase> {};

TEST_P(Checks, OutOfRangeValuesAreRewrittenOthersStay) {
    Locale point('.');
    EXPECT_EQ(GetParam().check(GetParam().typed), GetParam().rewritten);
}

// The decision is made on the rounded byte, not on the typed number. "0.946" comes to about 121.1,
// which rounds to the low end 121, so it is rewritten to that byte's own text "0.945". "4.68" is
// byte 140, one below the upper end, and stays.
INSTANTIATE_TEST_SUITE_P(
    Fields, Checks,
    ::testing::Values(CheckCase{"coZero", S::CoMinCheck, "0.003", "0.000"},
                      CheckCase{"coFull", S::CoMinCheck, "1.992", "1.992"},
                      CheckCase{"coAboveScale", S::CoMinCheck, "7", "1.992"},
                      CheckCase{"coNegative", S::CoMinCheck, "-1", "0.000"},
                      CheckCase{"coInside", S::CoMinCheck, "0.5", std::nullopt},
                      CheckCase{"injectionLow", S::InjectionTotalCheck, "0.9", "0.945"},
                      CheckCase{"injectionAt121", S::InjectionTotalCheck, "0.946", "0.945"},
                      CheckCase{"injectionInside", S::InjectionTotalCheck, "1.000", std::nullopt},
                      CheckCase{"injectionAt135", S::InjectionTotalCheck, "1.055", "1.055"},
                      CheckCase{"injectionHigh", S::InjectionTotalCheck, "1.5", "1.055"},
                      CheckCase{"idleLow", S::IdleCheck, "-49.92", "-5.07"},
                      CheckCase{"idleAt115", S::IdleCheck, "-5.07", "-5.07"},
                      CheckCase{"idleInside", S::IdleCheck, "0.00", std::nullopt},
                      CheckCase{"idleAt140", S::IdleCheck, "4.68", std::nullopt},
                      CheckCase{"idleAt141", S::IdleCheck, "5.07", "5.07"},
                      CheckCase{"idleHigh", S::IdleCheck, "10", "5.07"}),
    [](const auto& info) { return std::string(info.param.what); });

// ---- dates and the hour meter -----------------------------------------------------------------

struct DateCase {
    const char* what;
    // Wide enough for what the block can hold, such as a day of 255 or a year of 65535 when all
    // bits are set.
    int day, month, year;
    const char* shown;
};

class Dates : public ::testing::TestWithParam<DateCase> {};

// Anything that is not a real day gives the zero date instead of an error. Year 9998 is the last
// one shown; 9999 is already refused.
TEST_P(Dates, OnlyACalendarDayOfYears1To9998IsShown) {
    Locale point('.');
    EXPECT_EQ(S::DateText(GetParam().day, GetParam().month, GetParam().year), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Bytes, Dates,
                         ::testing::Values(DateCase{"valid", 15, 5, 2003, "15/05/2003"},
                                           DateCase{"dayZero", 0, 5, 2003, "00/00/0000"},
                                           DateCase{"april31", 31, 4, 2003, "00/00/0000"},
                                           DateCase{"year9999", 1, 1, 9999, "00/00/0000"},
                                           DateCase{"year9998", 31, 12, 9998, "31/12/9998"},
                                           DateCase{"yearZero", 1, 1, 0, "00/00/0000"},
                                           DateCase{"month13", 1, 13, 2003, "00/00/0000"},
                                           DateCase{"leapDay", 29, 2, 2004, "29/02/2004"},
                                           DateCase{"noLeapDay", 29, 2, 2003, "00/00/0000"},
                                           DateCase{"erasedBytes", 255, 255, 65535, "00/00/0000"}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(Dates, TheLocaleShortFormatIsUsed) {
    Locale point('.');
    Formats().shortDateFormat = "mm/dd/yyyy";
    // The slashes in the format are placeholders for this separator, which is why the expected
    // text has dashes.
    Formats().dateSeparator = '-';
    EXPECT_EQ(S::DateText(15, 5, 2003), "05-15-2003");
}

// Minutes are the raw counter; rest is what remains after the whole hours.
struct HourCase {
    std::uint32_t minutes;
    const char* hours;
    const char* rest;
};

class HourMeter : public ::testing::TestWithParam<HourCase> {};

TEST_P(HourMeter, WholeHoursAndTheMinutesLeft) {
    const auto shown = S::HourMeterText(GetParam().minutes);
    EXPECT_EQ(shown.hours, GetParam().hours);
    EXPECT_EQ(shown.minutes, GetParam().rest);
}

// The hours are not limited to four digits, as 600000 minutes show 10000. The largest counter,
// 4294967295, is 71582788 x 60 + 15, so the division has to be unsigned.
INSTANTIATE_TEST_SUITE_P(Minutes, HourMeter,
                         ::testing::Values(HourCase{1500, "25", "0"}, HourCase{65, "1", "5"},
                                           HourCase{0, "0", "0"}, HourCase{599999, "9999", "59"},
                                           HourCase{600000, "10000", "0"},
                                           HourCase{0xFFFFFFFF, "71582788", "15"}));

// ---- the block's bytes ------------------------------------------------------------------------

std::string Digits(const std::vector<std::uint8_t>& bytes) {
    static const char hex[] = "0123456789ABCDEF";
    std::string text;
    for (const auto b : bytes) {
        // The high half comes first, so 0xD3 becomes "D3".
        text += hex[b >> 4];
        text += hex[b & 15];
    }
    return text;
}

TEST(Block, NumbersAreReadUpToTheirFirstNulAndWrittenBackPadded) {
    // Zero bytes stand for the unused rest of each number, so both numbers end at a NUL without
    // one being written.
    std::vector<std::uint8_t> bytes(60, 0x00);
    const std::string frame = "ABCDEFGHIJKLMNOPQR"; // 18 characters
    std::copy(frame.begin(), frame.end(), bytes.begin() + 8);
    const std::string engine = "EN1";
    std::copy(engine.begin(), engine.end(), bytes.begin() + 28);
    bytes[32] = 'Z'; // after the NUL: not part of the number
    // Year and map number are stored high byte first: 0x07 and 0xD3 make 0x07D3, which is 2003.
    bytes[50] = 0x07;
    bytes[51] = 0xD3;
    bytes[52] = 0x12;
    bytes[53] = 0x34;
    bytes[6] = 0x00;
    const auto block = EndOfLineBlock::Decode(Digits(bytes));
    EXPECT_EQ(block.frameNumber, frame);
    EXPECT_EQ(block.engineNumber, "EN1");
    EXPECT_EQ(block.year, 2003);
    EXPECT_EQ(block.mapId, 0x1234);
    const auto out = block.Encode();
    // Encode sets bytes 6 and 7 itself: byte 6 was read as 0x00 and is still written as 0x81.
    EXPECT_EQ(out[6], 0x81);
    EXPECT_EQ(out[7], 0x00);
    // The frame number starts at 8 and has 18 characters, so its last one sits at 25 and the
    // padding fills 26 and 27.
    EXPECT_EQ(out[26], 0x00);
    EXPECT_EQ(out[27], 0x00);
    EXPECT_EQ(out[25], 'R');
    // The stray Z behind the engine number's NUL is not carried over, because the field is rebuilt
    // from the decoded text.
    EXPECT_EQ(out[32], 0x00);
}

// Each number has 20 bytes and needs no closing NUL. The 23 characters of the frame number lose
// "XYZ", which would otherwise run into the engine number at 28.
TEST(Block, ANumberOfTwentyCharactersFillsItsFieldAndALongerOneIsCut) {
    EndOfLineBlock block;
    block.frameNumber = "12345678901234567890XYZ";
    block.engineNumber = "abcdefghijklmnopqrst";
    const auto out = block.Encode();
    EXPECT_EQ(std::string(out.begin() + 8, out.begin() + 28), "12345678901234567890");
    EXPECT_EQ(std::string(out.begin() + 28, out.begin() + 48), "abcdefghijklmnopqrst");
    EXPECT_EQ(out[48], 0x00);
    // With no NUL in the field, reading has to stop at its twentieth byte and not go on into the
    // engine number.
    EXPECT_EQ(EndOfLineBlock::Decode(Digits({out.begin(), out.end()})).frameNumber,
              "12345678901234567890");
}

// Byte n sits at digits 2n and 2n + 1, so the year at bytes 50 and 51 starts at digit 100. Digits
// before the bad one count as a complete, shorter number: "7x" gives 0x07, not 0x70, and "01g0"
// gives 0x01, not 0x0100.
TEST(Block, ADigitThatIsNotHexEndsItsNumberEarly) {
    std::string digits(120, '0');
    digits[0] = '7';
    digits[1] = 'x'; // byte 0: "7" only
    digits[100] = '0';
    digits[101] = '1';
    digits[102] = 'g'; // year: "01"
    digits[103] = '0';
    const auto block = EndOfLineBlock::Decode(digits);
    EXPECT_EQ(block.throttleMin, 0x07);
    EXPECT_EQ(block.year, 0x01);
}

} // namespace
