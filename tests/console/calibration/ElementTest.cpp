/*
 * Checks how tables, maps and single variables turn raw big-endian words into engineering values
 * and back, where they place their points, how they space their breakpoints and how many decimals
 * they ask for. Make, Get and Set put the three kinds behind one Element, so a single list of
 * cases can mix them. The elements describe the layout, while the bytes live in a Tabella passed
 * to each access; the tests fill it with raw bytes and inspect it afterwards.
 */
#include "console/calibration/Map.h"
#include "console/calibration/Tabella.h"
#include "console/calibration/Table.h"
#include "console/calibration/Variable.h"

#include "CalibrationTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using namespace console;
using namespace platform;

namespace {

// Bit 30 of the group marks the stored word as signed.
constexpr std::uint32_t kSigned = 1u << 30;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

enum class Kind { Table, Map, Variable };

// One word of an object at offset 2 of a 16-byte block; the Map's word is point (0, 0).
std::unique_ptr<Element> Make(Kind kind, unsigned width, bool isSigned, double min, double max) {
    const std::uint32_t group = isSigned ? kSigned : 0;
    switch (kind) {
    case Kind::Table:
        return std::make_unique<Table>(group, 2, "T", 2, width, "x", 0, 1, "y", min, max, "");
    case Kind::Map:
        // With four-byte words the last of the four points would take bytes 14 to 17 and leave the
        // 16-byte block, so the tests keep to point (0, 0).
        return std::make_unique<Map>(group, 2, "M", 2, 2, width, "x", 0, 1, "y", 0, 1, "z", min,
                                     max, "");
    case Kind::Variable:
        break;
    }
    return std::make_unique<Variable>(group, 2, "V", width, "v", min, max, "");
}

// Tries the kinds in turn and reads the first point. The last cast is to a reference, so an
// element of some other kind throws std::bad_cast instead of giving a value.
double Get(const Element& e, const Tabella& set) {
    if (const auto* t = dynamic_cast<const Table*>(&e))
        return t->GetYVal(set, 0);
    if (const auto* m = dynamic_cast<const Map*>(&e))
        return m->GetZVal(set, 0, 0);
    return dynamic_cast<const Variable&>(e).GetVal(set);
}

// The counterpart of Get. Returning the void call ends the function, so just one kind is written.
void Set(const Element& e, Tabella& set, double value) {
    if (const auto* t = dynamic_cast<const Table*>(&e))
        return t->SetYVal(set, value, 0, false);
    if (const auto* m = dynamic_cast<const Map*>(&e))
        return m->SetZVal(set, value, 0, 0, false);
    dynamic_cast<const Variable&>(e).SetVal(set, value, false);
}

// ---- raw <-> engineering ------------------------------------------------------------------

struct ReadCase {
    // Becomes the suffix of the test's name, so it must be unique in its list and hold only
    // letters, digits and underscores. The same goes for the other case types here.
    const char* what;
    Kind kind;
    unsigned width;
    bool isSigned;
    double min, max;
    // Most significant byte first: {0x12, 0x34} is 0x1234, or 4660.
    std::vector<std::uint8_t> raw;
    double value;
};

class RawToValue : public testing::TestWithParam<ReadCase> {};

// The lowest raw word gives min and the highest gives max, with equal steps between. In u8scaled
// 0x33 is 51, and 51 / 255 of 100 is 20. Signed words count from the most negative one, so a
// signed byte 0x00 lies 128 steps up, which is 0 on the range -128 to 127.
TEST_P(RawToValue, MapsTheWordOntoTheValueRange) {
    const auto& c = GetParam();
    Tabella set = MakeSet(16);
    int at = 2;
    for (const auto b : c.raw)
        set.WriteWord(1, at++, b, false);
    const auto e = Make(c.kind, c.width, c.isSigned, c.min, c.max);
    // The relative part of the tolerance serves values as large as 4294967295, the fixed 1e-9 the
    // cases that expect 0.
    EXPECT_NEAR(Get(*e, set), c.value, std::abs(c.value) * 1e-12 + 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Widths, RawToValue,
    testing::Values(
        ReadCase{"u8mid", Kind::Table, 1, false, 0, 255, {0x80}, 128.0},
        ReadCase{"s8lowest", Kind::Table, 1, true, 0, 255, {0x80}, 0.0},
        ReadCase{"s8highest", Kind::Table, 1, true, 0, 255, {0x7F}, 255.0},
        ReadCase{"s8zeroIsAboveMiddle", Kind::Variable, 1, true, -128, 127, {0x00}, 0.0},
        ReadCase{"u8scaled", Kind::Variable, 1, false, 0, 100, {0x33}, 20.0},
        ReadCase{"u16", Kind::Map, 2, false, 0, 65535, {0x12, 0x34}, 4660.0},
        ReadCase{"u16offsetRange", Kind::Table, 2, false, -10, 10, {0xFF, 0xFF}, 10.0},
        ReadCase{"s16lowest", Kind::Map, 2, true, -5, 5, {0x80, 0x00}, -5.0},
        ReadCase{"s16highest", Kind::Variable, 2, true, -5, 5, {0x7F, 0xFF}, 5.0},
        ReadCase{"u32highest",
                 Kind::Variable,
                 4,
                 false,
                 0,
                 4294967295.0,
                 {0xFF, 0xFF, 0xFF, 0xFF},
                 4294967295.0},
        ReadCase{"u32", Kind::Table, 4, false, 0, 4294967295.0, {0x00, 0x01, 0x00, 0x00}, 65536.0},
        ReadCase{"s32lowest", Kind::Map, 4, true, -1, 1, {0x80, 0x00, 0x00, 0x00}, -1.0},
        ReadCase{"s32highest", Kind::Table, 4, true, -1, 1, {0x7F, 0xFF, 0xFF, 0xFF}, 1.0}),
    [](const auto& info) { return std::string(info.param.what); });

struct WriteCase {
    const char* what;
    Kind kind;
    unsigned width;
    bool isSigned;
    double min, max;
    double value;
    std::vector<std::uint8_t> raw;
};

class ValueToRaw : public testing::TestWithParam<WriteCase> {};

TEST_P(ValueToRaw, StoresTheClampedValueRoundedHalfUp) {
    const auto& c = GetParam();
    Tabella set = MakeSet(16);
    // The filler reaches past the widest word: four bytes from offset 2 end at byte 5, so byte 6
    // must still be 0xAA.
    Poke(set, 0, {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA});
    const auto e = Make(c.kind, c.width, c.isSigned, c.min, c.max);
    Set(*e, set, c.value);
    EXPECT_EQ(Bytes(set, 2, c.width), c.raw);
    // Nothing around the word changes.
    EXPECT_EQ(Bytes(set, 0, 2), (std::vector<std::uint8_t>{0xAA, 0xAA}));
    EXPECT_EQ(Bytes(set, 2 + c.width, 1), (std::vector<std::uint8_t>{0xAA}));
}

INSTANTIATE_TEST_SUITE_P(
    Widths, ValueToRaw,
    testing::Values(
        WriteCase{"aboveMaxIsMax", Kind::Variable, 1, false, 0, 100, 300, {0xFF}},
        WriteCase{"belowMinIsMin", Kind::Variable, 1, false, 0, 100, -5, {0x00}},
        WriteCase{"nanIsMin", Kind::Variable, 1, false, 10, 100, kNaN, {0x00}},
        WriteCase{"halfRoundsUp", Kind::Variable, 1, false, 0, 100, 50, {0x80}},
        WriteCase{"belowHalfRoundsDown", Kind::Table, 2, false, 0, 65535, 4660.49, {0x12, 0x34}},
        WriteCase{"exactHalfRoundsUp16", Kind::Table, 2, false, 0, 65535, 4660.5, {0x12, 0x35}},
        WriteCase{"signedMinIsMostNegative", Kind::Table, 1, true, 0, 255, 0, {0x80}},
        WriteCase{"signedMax", Kind::Table, 1, true, 0, 255, 255, {0x7F}},
        // 127.5 - 128 = -0.5 rounds up to 0.
        WriteCase{"signedHalfRoundsUp", Kind::Map, 1, true, 0, 255, 127.5, {0x00}},
        WriteCase{"signed16", Kind::Map, 2, true, -5, 5, -5, {0x80, 0x00}},
        WriteCase{
            "u32max", Kind::Variable, 4, false, 0, 4294967295.0, 1e12, {0xFF, 0xFF, 0xFF, 0xFF}},
        WriteCase{"u32", Kind::Map, 4, false, 0, 4294967295.0, 65536, {0x00, 0x01, 0x00, 0x00}},
        WriteCase{"s32max", Kind::Variable, 4, true, -1, 1, 1, {0x7F, 0xFF, 0xFF, 0xFF}},
        WriteCase{"s32min", Kind::Table, 4, true, -1, 1, -1, {0x80, 0x00, 0x00, 0x00}}),
    [](const auto& info) { return std::string(info.param.what); });

// With min equal to max there is no scale to convert by. A write leaves the old 0x42 in place, and
// a read gives min whatever the byte holds: 5, not the 7 offered.
TEST(ValueRange, AnEmptyRangeWritesNothingOfAnyKind) {
    for (const Kind kind : {Kind::Table, Kind::Map, Kind::Variable}) {
        Tabella set = MakeSet(16);
        Poke(set, 2, {0x42});
        const auto e = Make(kind, 1, false, 5, 5);
        Set(*e, set, 7);
        EXPECT_EQ(Bytes(set, 2, 1), (std::vector<std::uint8_t>{0x42}));
        EXPECT_DOUBLE_EQ(Get(*e, set), 5.0);
    }
}

TEST(ValueRange, AMapWithItsZRangeUpsideDownWritesNothing) {
    Tabella set = MakeSet(16);
    // The minimum 10 lies above the maximum 0, and the word keeps the zero that a new set starts
    // with.
    const auto e = Make(Kind::Map, 1, false, 10, 0);
    Set(*e, set, 5);
    EXPECT_EQ(Bytes(set, 2, 1), (std::vector<std::uint8_t>{0x00}));
}

struct BadAccess {
    const char* what;
    std::function<void(Tabella&)> run;
    // The whole text of the exception; it is compared for equality, not searched.
    const char* message;
};

class ValueAccessErrors : public testing::TestWithParam<BadAccess> {};

TEST_P(ValueAccessErrors, RaiseBeforeAnythingIsWritten) {
    const auto& c = GetParam();
    Tabella set = MakeSet(16);
    EXPECT_EQ(Raised<Exception>([&] { c.run(set); }), c.message);
    // A new set is all zeros, so a single non-zero byte would betray a write that came before the
    // check.
    EXPECT_EQ(Bytes(set, 0, 16), std::vector<std::uint8_t>(16, 0));
}

// A word size of 3 passes the constructor and is refused only when a value or the decimals are
// asked for.
const Table kTable3(0, 0, "T", 4, 3, "x", 0, 1, "y", 0, 100, "");
// Four one-byte points at 12 to 15 fill the block to its end, so index 4 would be byte 16. The
// expected message shows that the table's own check comes before the block's.
const Table kTable(0, 12, "T", 4, 1, "x", 0, 1, "y", 0, 100, "");
const Map kMap3(0, 0, "M", 2, 2, 3, "x", 0, 1, "y", 0, 1, "z", 0, 100, "");
// Takes bytes 0 to 11. Point (4, 0) would land on byte 4 and (0, 3) on byte 12, both inside the
// block, so only the map's own index checks can catch them.
const Map kMap(0, 0, "M", 4, 3, 1, "x", 0, 1, "y", 0, 1, "z", 0, 100, "");
const Variable kVariable3(0, 0, "V", 3, "v", 0, 100, "");
// The first byte of the word, 15, is inside the block and the second is not; neither may be
// written.
const Variable kPastEnd(0, 15, "V", 2, "v", 0, 100, "");

INSTANTIATE_TEST_SUITE_P(
    Cases, ValueAccessErrors,
    testing::Values(BadAccess{"tableIndexHigh", [](Tabella& s) { kTable.GetYVal(s, 4); },
                              "Table::GetYVal Out of range"},
                    BadAccess{"tableIndexNegative", [](Tabella& s) { kTable.GetYVal(s, -1); },
                              "Table::GetYVal Out of range"},
                    BadAccess{"tableWriteIndex", [](Tabella& s) { kTable.SetYVal(s, 1, 4, false); },
                              "Table::SetYVal Out of range"},
                    BadAccess{"mapIndexI", [](Tabella& s) { kMap.GetZVal(s, 4, 0); },
                              "Map::GetZVal Out of range"},
                    BadAccess{"mapIndexJ", [](Tabella& s) { kMap.GetZVal(s, 0, 3); },
                              "Map::GetZVal Out of range"},
                    BadAccess{"mapWriteIndexJ", [](Tabella& s) { kMap.SetZVal(s, 1, 0, 3, false); },
                              "Map::SetZVal Out of range"},
                    BadAccess{"tableWordSize", [](Tabella& s) { kTable3.SetYVal(s, 1, 0, false); },
                              "Table word size"},
                    BadAccess{"mapWordSize", [](Tabella& s) { kMap3.GetZVal(s, 0, 0); },
                              "Map word size"},
                    BadAccess{"variableWordSize",
                              [](Tabella& s) { kVariable3.SetVal(s, 1, false); }, "Var word size"},
                    BadAccess{"wordPastTheBlock", [](Tabella& s) { kPastEnd.SetVal(s, 50, false); },
                              "Out of range"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(MapLayout, PointsLieXFastestAndAnOversizedWordBecomesOneByte) {
    Tabella set = MakeSet(64);
    const Map map(0, 10, "M", 4, 3, 2, "x", 0, 1, "y", 0, 1, "z", 0, 65535, "");
    // Point (i, j) is word j * nx + i. For (1, 2) with four points in x that is 2 * 4 + 1 = 9,
    // which makes 18 bytes past the offset 10 with two-byte words.
    map.SetZVal(set, 0x1234, 1, 2, false);
    EXPECT_EQ(set.ReadWord(2, 10 + 18), 0x1234u);
    EXPECT_EQ(set.ReadWord(4, 0), 0u);

    // A size of 8 turns into 1 on construction, unlike 3, which is kept and refused later. Point
    // (1, 1) of this 2 by 2 map is then byte 3.
    const Map wide(0, 0, "M", 2, 2, 8, "x", 0, 1, "y", 0, 1, "z", 0, 255, "");
    EXPECT_EQ(wide.WordSize(), 1u);
    wide.SetZVal(set, 255, 1, 1, false);
    EXPECT_EQ(set.ReadWord(1, 3), 255u);
}

// ---- breakpoints --------------------------------------------------------------------------

TEST(Breakpoints, SpreadEvenlyOverTheAxisRangeOnConstruction) {
    // Both ends of the range are points, so n points leave n - 1 gaps: five over 0 to 100 lie 25
    // apart.
    const Table table(0, 0, "T", 5, 1, "x", 0, 100, "y", 0, 1, "");
    EXPECT_EQ(table.XBreakpoints(), (std::vector<double>{0, 25, 50, 75, 100}));
    const Map map(0, 0, "M", 3, 2, 1, "x", -1, 1, "y", 500, 1000, "z", 0, 1, "");
    EXPECT_EQ(map.XBreakpoints(), (std::vector<double>{-1, 0, 1}));
    EXPECT_EQ(map.YBreakpoints(), (std::vector<double>{500, 1000}));
}

TEST(Breakpoints, FollowTheRangeSetByRunMinMaxAndRunOB) {
    Table table(0, 0, "T", 3, 1, "x", 0, 10, "y", 0, 1, "");
    // Code 2 replaces the x maximum and code 1 the x minimum. The second call keeps the 100 set by
    // the first, so the points then run from 50 to 100.
    table.RunMinMax(2, 100);
    EXPECT_EQ(table.XBreakpoints(), (std::vector<double>{0, 50, 100}));
    table.RunMinMax(1, 50);
    EXPECT_EQ(table.XBreakpoints(), (std::vector<double>{50, 75, 100}));

    Map map(0, 0, "M", 2, 3, 1, "x", 0, 1, "y", 0, 2, "z", 0, 1, "");
    // Code 4 moves the y maximum, here from 2 to 4.
    map.RunMinMax(4, 4);
    EXPECT_EQ(map.YBreakpoints(), (std::vector<double>{0, 2, 4}));
    // SetOB supplies two descriptions of an axis under code 8 and RunOB chooses between them: 1
    // takes the first, named a, from 10 to 30. The y axis gets both its name and its points from
    // it, while x stays as built.
    map.SetOB(8, 0, "a", 10, 30, "b", -2, 0);
    map.RunOB(8, 1);
    EXPECT_EQ(map.YName(), "a");
    EXPECT_EQ(map.YBreakpoints(), (std::vector<double>{10, 20, 30}));
    EXPECT_EQ(map.XBreakpoints(), (std::vector<double>{0, 1}));
}

TEST(Breakpoints, AnAxisOfFewerThanTwoPointsIsRefused) {
    // The temporary is dropped at once; what counts is whether its constructor throws.
    const auto table = [](unsigned n) { Table(0, 0, "T", n, 1, "x", 0, 1, "y", 0, 1, ""); };
    const auto map = [](unsigned nx, unsigned ny) {
        Map(0, 0, "M", nx, ny, 1, "x", 0, 1, "y", 0, 1, "z", 0, 1, "");
    };
    EXPECT_EQ(Raised<EElement>([&] { table(1); }), "Table X points");
    // Zero is a case of its own, since n - 1 on an unsigned count would wrap round to a huge
    // number.
    EXPECT_EQ(Raised<EElement>([&] { table(0); }), "Table X points");
    EXPECT_EQ(Raised<EElement>([&] { map(1, 4); }), "Map X points");
    EXPECT_EQ(Raised<EElement>([&] { map(4, 1); }), "Map Y points");
    // Two points is the smallest axis accepted, which pins the limit from the other side; "(none)"
    // means that nothing was raised.
    EXPECT_EQ(Raised<EElement>([&] { table(2); }), "(none)");
}

// ---- decimals -----------------------------------------------------------------------------

struct DecimalsCase {
    const char* what;
    Kind kind;
    unsigned width;
    double min, max;
    int decimals;
};

class Decimals : public testing::TestWithParam<DecimalsCase> {};

// The step is the range spread over the raw values. A range of 100 over two bytes gives about
// 0.0015 and needs 3 decimals; a range of 1 over four bytes gives about 2.3e-10 and needs 10. A
// step of about 1 still gets one decimal, one of about 100 none. A range that is empty or upside
// down gives 0.
TEST_P(Decimals, ComeFromTheStepOfOneRawUnit) {
    const auto& c = GetParam();
    EXPECT_EQ(Make(c.kind, c.width, false, c.min, c.max)->GetDecimals(), c.decimals);
}

INSTANTIATE_TEST_SUITE_P(Ranges, Decimals,
                         testing::Values(DecimalsCase{"w2range100", Kind::Table, 2, 0, 100, 3},
                                         DecimalsCase{"w1range255", Kind::Map, 1, 0, 255, 1},
                                         DecimalsCase{"w1range256", Kind::Variable, 1, 0, 256, 1},
                                         DecimalsCase{"w4range1", Kind::Variable, 4, 0, 1, 10},
                                         DecimalsCase{"coarseStep", Kind::Table, 1, 0, 25600, 0},
                                         DecimalsCase{"emptyRange", Kind::Map, 2, 7, 7, 0},
                                         DecimalsCase{"upsideDown", Kind::Table, 1, 10, 0, 0}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(Decimals, AWordSizeOtherThan124IsRefusedWithTheKindsText) {
    EXPECT_EQ(Raised<EElement>([] { kTable3.GetDecimals(); }), "Table word size");
    EXPECT_EQ(Raised<EElement>([] { kMap3.GetDecimals(); }), "Map word size");
    // The text differs from the "Var word size" raised when a variable's value is accessed, so the
    // two messages are not interchangeable.
    EXPECT_EQ(Raised<EElement>([] { kVariable3.GetDecimals(); }), "Variable word size");
}

} // namespace
