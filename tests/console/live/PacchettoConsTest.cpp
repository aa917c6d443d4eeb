/*
 * Pins how a console packet is built, scaled, decoded and shown. Parallel vectors of types, raw
 * values, names, ranges, positions and decimals go in; the constructor sorts them by position, and
 * later indices and the field order of a frame follow that sort. Decoding changes raw values only.
 * Scaling happens when a value is asked for, and that is where a raw value out of range is
 * reported. Tables of rows drive the scaling, position, byte size and frame tests, with MakePacket
 * filling in the inputs they do not vary.
 */
#include "console/live/PacchettoCons.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace console;
using namespace platform;

namespace {

// Quantities named Q<position>, all with min 0, max 100, one decimal per position and raw 42.
PacchettoCons MakePacket(const std::vector<std::uint8_t>& types, const std::vector<int>& positions,
                         double raw = 42) {
    // The types and positions must be equally long: raws, minima and maxima are sized by the
    // first, names and decimals by the second.
    const std::size_t n = types.size();
    std::vector<std::string> names;
    std::vector<int> decimals;
    for (int p : positions) {
        names.push_back("Q" + std::to_string(p));
        // Position 3 gives 3 decimals and position 12 gives 2, so a test can see whether the
        // decimals moved with their quantity in the sort.
        decimals.push_back(p % 10);
    }
    return PacchettoCons(types, std::vector<double>(n, raw), names, std::vector<double>(n, 0),
                         std::vector<double>(n, 100), positions, decimals);
}

// Lists the names in packet order, which is the order after sorting by position and not the order
// of the constructor's arguments.
std::vector<std::string> NamesOf(const PacchettoCons& p) {
    std::vector<std::string> names;
    for (int i = 0; i < p.QuantityCount(); ++i)
        names.push_back(p.QuantityAt(i)->Name());
    return names;
}

std::vector<double> RawsOf(const PacchettoCons& p) {
    std::vector<double> raws;
    for (int i = 0; i < p.QuantityCount(); ++i)
        raws.push_back(p.QuantityAt(i)->Raw());
    return raws;
}

// --- engineering values ---

struct ValueCase {
    // Codes 0, 1 and 2 are unsigned with 8, 16 and 32 bits; 3, 4 and 5 are signed with the same
    // widths. Code 6 is "none" and raises when its value is asked for, while the undefined codes
    // tried here give 0.
    std::uint8_t type;
    double min, max, raw;
    double expected;
};

class VariabileValueTest : public testing::TestWithParam<ValueCase> {};

TEST_P(VariabileValueTest, ScalesTheRawValueLinearlyOverTheTypeRange) {
    const ValueCase& c = GetParam();
    Variabile v(c.type, c.raw, "v", c.min, c.max);
    EXPECT_DOUBLE_EQ(static_cast<double>(v.Value()), c.expected)
        << "type " << int(c.type) << " raw " << c.raw;
}

// The value is min + (raw - lowest raw) * (max - min) / (highest raw - lowest raw). Type 0 with
// min 100, max 0 and raw 51 gives 100 - 100 * 51 / 255 = 80, so a range may run downwards. Type 3
// with raw 0 over -40..215 gives -40 + 128 = 88.
INSTANTIATE_TEST_SUITE_P(
    Types, VariabileValueTest,
    testing::Values(ValueCase{0, 0, 255, 0, 0}, ValueCase{0, 0, 255, 128, 128},
                    ValueCase{0, 10, 20, 255, 20}, ValueCase{0, 100, 0, 51, 80},
                    ValueCase{1, 0, 16383.75, 65535, 16383.75}, ValueCase{1, 0, 16383.75, 4, 1},
                    ValueCase{2, 0, 4294967295.0, 1, 1}, ValueCase{2, -1, 1, 4294967295.0, 1},
                    ValueCase{3, -40, 215, -128, -40}, ValueCase{3, -40, 215, 127, 215},
                    ValueCase{3, -40, 215, 0, 88}, ValueCase{4, -40, 215, -32768, -40},
                    ValueCase{4, -40, 215, 32767, 215}, ValueCase{4, 0, 65535, -1, 32767},
                    ValueCase{5, -2147483648.0, 2147483647.0, 0, 0},
                    ValueCase{5, 0, 1, -2147483648.0, 0},
                    // undefined type codes have no scale at all
                    ValueCase{7, 10, 20, 5, 0}, ValueCase{255, 10, 20, -1e9, 0}));

struct ValueErrorCase {
    std::uint8_t type;
    double raw;
    std::string message;
};

class VariabileValueErrorTest : public testing::TestWithParam<ValueErrorCase> {};

TEST_P(VariabileValueErrorTest, RaisesWithTheExactText) {
    Variabile v(GetParam().type, GetParam().raw, "v", 0, 1);
    try {
        (void)v.Value();
        FAIL() << "no EVariabile for type " << int(GetParam().type) << " raw " << GetParam().raw;
    } catch (const EVariabile& e) {
        EXPECT_EQ(e.Message(), GetParam().message);
    }
}

// The ends of each range are allowed and the first value past them raises. 255.5 raises for type 0
// too, so the raw value is compared as it stands, without being cut to a whole number. Type 6
// raises even for raw 0.
INSTANTIATE_TEST_SUITE_P(
    OutOfRange, VariabileValueErrorTest,
    testing::Values(ValueErrorCase{6, 0, "EVariabile: Tipo 'none'"},
                    ValueErrorCase{0, 256, "EVariabile: Valore > Max"},
                    ValueErrorCase{0, -1, "EVariabile: Valore < Min"},
                    ValueErrorCase{0, 255.5, "EVariabile: Valore > Max"},
                    ValueErrorCase{1, 65536, "EVariabile: Valore > Max"},
                    ValueErrorCase{2, 4294967296.0, "EVariabile: Valore > Max"},
                    ValueErrorCase{3, 128, "EVariabile: Valore > Max"},
                    ValueErrorCase{3, -129, "EVariabile: Valore < Min"},
                    ValueErrorCase{4, 32768, "EVariabile: Valore > Max"},
                    ValueErrorCase{4, -32769, "EVariabile: Valore < Min"},
                    ValueErrorCase{5, 2147483648.0, "EVariabile: Valore > Max"},
                    ValueErrorCase{5, -2147483649.0, "EVariabile: Valore < Min"}));

// 300 is above the 255 that type 0 can hold, yet neither the constructor nor Raw() objects; the
// check belongs to Value().
TEST(PacchettoConsTest, AnInitialRawValueOutOfRangeIsReportedOnlyWhenTheValueIsAsked) {
    PacchettoCons p = MakePacket({0}, {1}, 300);
    EXPECT_EQ(p.QuantityAt(0)->Raw(), 300);
    EXPECT_THROW((void)p.QuantityAt(0)->Value(), EVariabile);
}

// --- building: order, positions, byte size ---

TEST(PacchettoConsTest, SortsQuantitiesAndDecimalsByPosition) {
    PacchettoCons p = MakePacket({0, 1, 3, 4}, {3, 1, 12, 2});
    EXPECT_EQ(NamesOf(p), (std::vector<std::string>{"Q1", "Q2", "Q3", "Q12"}));
    // The types 0, 1, 3, 4 went in at positions 3, 1, 12, 2, so index 1 is position 2 with type 4
    // and index 3 is position 12 with type 3. Positions sort as numbers: 12 comes after 3.
    EXPECT_EQ(p.QuantityAt(1)->TypeCode(), 4);
    EXPECT_EQ(p.QuantityAt(3)->TypeCode(), 3);
    EXPECT_EQ(p.DecimalsAt(0), 1);
    EXPECT_EQ(p.DecimalsAt(2), 3);
    EXPECT_EQ(p.DecimalsAt(3), 2);
}

struct PositionErrorCase {
    std::vector<int> positions;
    std::string message;
};

class PositionErrorTest : public testing::TestWithParam<PositionErrorCase> {};

TEST_P(PositionErrorTest, RefusesZeroAndRepeatedPositions) {
    const auto& positions = GetParam().positions;
    try {
        // The packet is built only for its exception; the types are all 0 because only the
        // positions matter here.
        MakePacket(std::vector<std::uint8_t>(positions.size(), 0), positions);
        FAIL() << "no EPacchettoCons";
    } catch (const EPacchettoCons& e) {
        EXPECT_EQ(e.Message(), GetParam().message);
    }
}

const std::string kZero = "EPacchettoCons: Posizione non ammessa; controllare il dispositivo.";
const std::string kTwice =
    "EPacchettoCons: Due Campi con la stessa posizione; controllare il dispositivo.";

// A zero position wins over a repeated one: {4, 4, 0} and {0, 0} have both faults and give the
// zero message. A repeat is found even when the two are not neighbours, as in {2, 7, 2}.
INSTANTIATE_TEST_SUITE_P(
    Positions, PositionErrorTest,
    testing::Values(PositionErrorCase{{1, 2, 2}, kTwice}, PositionErrorCase{{2, 7, 2}, kTwice},
                    PositionErrorCase{{5, 0}, kZero}, PositionErrorCase{{3, 1, 0}, kZero},
                    PositionErrorCase{{0, 0}, kZero}, PositionErrorCase{{4, 4, 0}, kZero}));

struct ByteSizeCase {
    std::vector<std::uint8_t> types;
    int byteSize;
};

class ByteSizeTest : public testing::TestWithParam<ByteSizeCase> {};

TEST_P(ByteSizeTest, SumsTheBytesOfEveryType) {
    std::vector<int> positions;
    // Positions count up from 1, since 0 is refused, and so the sort keeps the quantities in the
    // order of the types.
    for (std::size_t i = 0; i < GetParam().types.size(); ++i)
        positions.push_back(static_cast<int>(i) + 1);
    PacchettoCons p = MakePacket(GetParam().types, positions);
    EXPECT_EQ(p.ByteSize(), GetParam().byteSize);
    EXPECT_EQ(p.QuantityCount(), static_cast<int>(GetParam().types.size()));
}

// Codes 0 to 5 take 1, 2, 4, 1, 2 and 4 bytes, 14 together. Code 6 and the undefined ones take
// none but still count as quantities, so {6, 7, 255, 1} has four quantities in 2 bytes.
INSTANTIATE_TEST_SUITE_P(Types, ByteSizeTest,
                         testing::Values(ByteSizeCase{{}, 0}, ByteSizeCase{{0, 4, 2}, 7},
                                         ByteSizeCase{{0, 1, 2, 3, 4, 5}, 14},
                                         ByteSizeCase{{6, 7, 255, 1}, 2},
                                         ByteSizeCase{{3, 3, 3}, 3}));

// --- decoding frames ---

struct FrameCase {
    std::vector<std::uint8_t> types;
    std::string frame;
    std::vector<double> raws; // every quantity starts at 42
};

class DecodeFrameTest : public testing::TestWithParam<FrameCase> {};

TEST_P(DecodeFrameTest, SetsRawValuesFromTheFieldsInOrder) {
    std::vector<int> positions;
    for (std::size_t i = 0; i < GetParam().types.size(); ++i)
        positions.push_back(static_cast<int>(i) + 1);
    PacchettoCons p = MakePacket(GetParam().types, positions);
    p.DecodeFrame(GetParam().frame);
    EXPECT_EQ(RawsOf(p), GetParam().raws) << "frame: " << GetParam().frame;
}

// Each field takes two digits per byte of its type. "12FFFE0000ABCD" splits into 12, FFFE read as
// signed 16 bits, and 0000ABCD. In "1 2307" the first field is "1 23", which stops at the blank
// and gives 1, and the second is still 07. In the short frame "0102" the 16-bit field gets only 02
// and gives 2, and the last field gets nothing and gives 0.
INSTANTIATE_TEST_SUITE_P(
    Frames, DecodeFrameTest,
    testing::Values(
        FrameCase{{0}, "FF", {255}}, FrameCase{{3}, "FF", {-1}}, FrameCase{{3}, "80", {-128}},
        FrameCase{{3}, "7F", {127}}, FrameCase{{1}, "FFFF", {65535}},
        FrameCase{{4}, "8000", {-32768}}, FrameCase{{4}, "FFFE", {-2}},
        FrameCase{{2}, "FFFFFFFF", {4294967295.0}}, FrameCase{{5}, "80000000", {-2147483648.0}},
        FrameCase{{5}, "FFFFFFFF", {-1}},
        FrameCase{{0, 4, 2}, "12FFFE0000ABCD", {0x12, -2, 0xABCD}},
        // a field stops at its first non-hex character; the next field starts at its own place
        FrameCase{{1, 0}, "1 2307", {1, 7}}, FrameCase{{1, 0}, " 12307", {0x123, 7}},
        FrameCase{{0, 0}, "ff07", {0, 7}},
        FrameCase{{0, 0},
                  "\x17"
                  "707",
                  {7, 7}},
        // undefined types take no digits and keep their value; "none" ends the frame
        FrameCase{{0, 9, 0}, "0102", {1, 42, 2}}, FrameCase{{0, 6, 0}, "0102", {1, 42, 42}},
        FrameCase{{6, 0}, "01", {42, 42}},
        // a frame too short for the packet gives no digits to the missing fields
        FrameCase{{0, 1, 0}, "0102", {1, 0x2, 0}}, FrameCase{{0, 0}, "", {0, 0}}));

TEST(PacchettoConsTest, DecodingAgainReplacesEveryRawValue) {
    PacchettoCons p = MakePacket({0, 3}, {1, 2});
    p.DecodeFrame("10F0");
    // The signed field goes from F0, which is -16, to 01, so a plain 1 shows that no sign is left
    // over from the first frame.
    p.DecodeFrame("2001");
    EXPECT_EQ(RawsOf(p), (std::vector<double>{0x20, 1}));
}

// --- shown flags, indices, copies ---

TEST(PacchettoConsTest, IndicesOutsideThePacketGiveNothing) {
    PacchettoCons p = MakePacket({0, 0}, {1, 2});
    EXPECT_EQ(p.QuantityAt(2), nullptr);
    EXPECT_EQ(p.QuantityAt(-1), nullptr);
    EXPECT_EQ(p.DecimalsAt(2), 0);
    EXPECT_EQ(p.IsShown(2), 0);
    p.Hide(5);
    p.Show(-1);
    // Hiding index 5 and showing index -1 must be ignored, so both real flags still stand at 1 and
    // add up to 2.
    EXPECT_EQ(p.IsShown(0) + p.IsShown(1), 2);
}

TEST(PacchettoConsTest, ShowAndHideSetOneFlag) {
    PacchettoCons p = MakePacket({0, 0, 0}, {1, 2, 3});
    p.Hide(1);
    EXPECT_EQ(p.IsShown(0), 1);
    EXPECT_EQ(p.IsShown(1), 0);
    EXPECT_EQ(p.IsShown(2), 1);
    p.Show(1);
    EXPECT_EQ(p.IsShown(1), 1);
}

TEST(PacchettoConsTest, ACopyKeepsQuantitiesAndDecimalsButShowsEverything) {
    PacchettoCons source(std::vector<std::uint8_t>{4, 0}, {7, 8}, {"B", "A"}, {-40, 0}, {215, 10},
                         {2, 1}, {1, 3});
    // Positions 2 and 1 put A before B, so 05 goes to A and FFFE, a signed 16-bit -2, goes to B.
    source.DecodeFrame("05FFFE");
    source.Hide(0);
    source.Hide(1);

    PacchettoCons copy(source);
    ASSERT_EQ(copy.QuantityCount(), 2);
    EXPECT_EQ(copy.ByteSize(), 3);
    EXPECT_EQ(NamesOf(copy), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(RawsOf(copy), (std::vector<double>{5, -2}));
    EXPECT_EQ(copy.DecimalsAt(0), 3);
    EXPECT_EQ(copy.DecimalsAt(1), 1);
    EXPECT_EQ(copy.QuantityAt(1)->TypeCode(), 4);
    EXPECT_EQ(copy.QuantityAt(1)->Min(), -40);
    EXPECT_EQ(copy.QuantityAt(1)->Max(), 215);
    EXPECT_EQ(copy.IsShown(0), 1);
    EXPECT_EQ(copy.IsShown(1), 1);

    // the copy owns its own quantities
    copy.DecodeFrame("000000");
    EXPECT_EQ(RawsOf(source), (std::vector<double>{5, -2}));
}

} // namespace
