/*
 * Fixes which operation codes each kind of calibration element stores, applies, ignores or
 * refuses, and what applied rules do to names, ranges, breakpoints and bytes. The first half is
 * table-driven: a case builds a new Rig and one element, makes one call and compares the exception
 * text and the selector bits left behind. The second half follows the two steps of a rule, where a
 * Set call stores alternatives or a limit under a code and the Run call with the same code applies
 * it. Rules name their sources by position in the Rig's element list.
 */
#include "console/calibration/Map.h"
#include "console/calibration/Tabella.h"
#include "console/calibration/Table.h"
#include "console/calibration/Variable.h"

#include "CalibrationTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace console;
using namespace platform;

namespace {

constexpr int kBit = 3;
// The word 8: bit 3 set picks alternative A, and a word with bit 3 clear picks B.
constexpr std::uint32_t kBitSet = 1u << kBit;

// A table, a map and a variable on one 32-byte block, with a source table and two variables
// that the rules can refer to by position.
struct Rig {
    Tabella set = MakeSet(32);
    ElementArray elements;
    // The push order gives the positions that rules use, so an element inserted ahead of these
    // would redirect the rules in the tests below.
    Rig() {
        // 0: source table, values 5 and 40.
        elements.push_back(
            std::make_unique<Table>(0, 20, "SRC", 2, 1, "x", 0, 1, "src-y", 0, 255, ""));
        // 1, 2: variables 20 and 80.
        elements.push_back(std::make_unique<Variable>(0, 22, "LO", 1, "v", 0, 255, ""));
        elements.push_back(std::make_unique<Variable>(0, 23, "HI", 1, "v", 0, 255, ""));
        // One byte each: 5 and 40 for the table at 20, then LO's 20 at 22 and HI's 80 at 23. With
        // ranges of 0 to 255 each byte reads as its own number.
        Poke(set, 20, {5, 40, 20, 80});
    }
};

enum class Kind { Table, Map, Variable };

// The elements use separate bytes, the table 0 to 3, the map 4 to 15 (4 * 3 values) and the
// variable 16, so none overlaps the Rig's sources at 20 to 23.
std::unique_ptr<Element> Make(Kind kind) {
    switch (kind) {
    case Kind::Table:
        return std::make_unique<Table>(0, 0, "T", 4, 1, "tx", 0, 30, "ty", 0, 255, "");
    case Kind::Map:
        return std::make_unique<Map>(0, 4, "M", 4, 3, 1, "mx", 0, 30, "my", 0, 20, "mz", 0, 255,
                                     "");
    case Kind::Variable:
        break;
    }
    return std::make_unique<Variable>(0, 16, "V", 1, "vx", 0, 100, "");
}

// ---- which codes store, apply, are ignored or raise ---------------------------------------

using Call = std::function<void(Element&, Rig&)>;

// Returns a lambda holding the code by value, so a case can be listed now and run later on a new
// element.
Call SetOB(int code) {
    return [code](Element& e, Rig&) { e.SetOB(code, kBit, "A", 1, 2, "B", 3, 4); };
}
// Both alternatives name position 0, the source table.
Call SetOBT(int code) {
    return [code](Element& e, Rig&) { e.SetOBT(code, kBit, 0, 0); };
}
// The four numbers are positions: the minimum and maximum source for A, then the same for B. Both
// pairs name LO and HI.
Call SetOBV(int code) {
    return [code](Element& e, Rig&) { e.SetOBV(code, kBit, 1, 2, 1, 2, "A", "B"); };
}
// The Run operations on an axis that no rule has given a selector bit.
Call RunOB(int code) {
    return [code](Element& e, Rig&) { e.RunOB(code, kBitSet); };
}
Call RunOBT(int code) {
    return [code](Element& e, Rig& r) { e.RunOBT(code, kBitSet, r.elements, r.set); };
}
Call RunOBV(int code) {
    return [code](Element& e, Rig& r) { e.RunOBV(code, kBitSet, r.elements, r.set); };
}
Call RunMinMax(int code) {
    return [code](Element& e, Rig&) { e.RunMinMax(code, 1); };
}
// Position 0 holds a Table, so the reference cast succeeds; on another kind it would throw
// std::bad_cast.
Call RunArray(int code) {
    return [code](Element& e, Rig& r) {
        e.RunArray(code, dynamic_cast<const Table&>(*r.elements[0]), r.set);
    };
}
// No limit has been set, so a taken code changes no value and the case shows only whether the kind
// knows the code.
Call RunLimits(int code) {
    return [code](Element& e, Rig& r) { e.RunLimits(code, r.set); };
}
Call SetLimits(int code) {
    return [code](Element& e, Rig&) { e.SetLimits(1, code); };
}
const Call kGetMinMax = [](Element& e, Rig& r) { e.GetMinMax(r.set); };
const Call kGetBinImg = [](Element& e, Rig& r) { e.GetBinImg(r.set); };

struct CodeCase {
    const char* what;
    Kind kind;
    Call call;
    // "(none)" when the code is taken or ignored.
    const char* raised;
    // The axis whose selector bit a stored rule sets, or 0 when none may change.
    char stores;
};

class OperationCodes : public testing::TestWithParam<CodeCase> {};

// A new element has selector bit -1 on X, Y and Z. Checking all three catches a rule stored on the
// wrong axis and shows that a refused code left nothing behind.
TEST_P(OperationCodes, AreTakenIgnoredOrRefusedPerKind) {
    const auto& c = GetParam();
    Rig rig;
    const auto e = Make(c.kind);
    EXPECT_EQ(Raised<EElement>([&] { c.call(*e, rig); }), c.raised);
    for (const char axis : {'X', 'Y', 'Z'})
        EXPECT_EQ(e->Rule(axis).selectorBit, axis == c.stores ? kBit : -1) << axis;
}

// The code chooses the axis: 7, 8, 9 in SetOB and 14, 15, 16 in SetOBV stand for X, Y, Z, and 12,
// 13 in SetOBT for X, Y. Tables refuse Z, variables refuse Y and Z, and SetOBT gives a variable no
// axis at all. A code of another family may be ignored, as 12 is by a table's SetOB, or refused,
// as 9 is by a map's SetOBT.
INSTANTIATE_TEST_SUITE_P(
    SetRules, OperationCodes,
    testing::Values(
        CodeCase{"TableSetOB7", Kind::Table, SetOB(7), "(none)", 'X'},
        CodeCase{"TableSetOB8", Kind::Table, SetOB(8), "(none)", 'Y'},
        CodeCase{"TableSetOB9", Kind::Table, SetOB(9), "Table::SetOB Z", 0},
        CodeCase{"TableSetOB12Ignored", Kind::Table, SetOB(12), "(none)", 0},
        CodeCase{"MapSetOB7", Kind::Map, SetOB(7), "(none)", 'X'},
        CodeCase{"MapSetOB8", Kind::Map, SetOB(8), "(none)", 'Y'},
        CodeCase{"MapSetOB9", Kind::Map, SetOB(9), "(none)", 'Z'},
        CodeCase{"VariableSetOB7", Kind::Variable, SetOB(7), "(none)", 'X'},
        CodeCase{"VariableSetOB8", Kind::Variable, SetOB(8), "Variable::SetOB Y", 0},
        CodeCase{"VariableSetOB9", Kind::Variable, SetOB(9), "Variable::SetOB Z", 0},
        CodeCase{"TableSetOBT12", Kind::Table, SetOBT(12), "(none)", 'X'},
        CodeCase{"TableSetOBT13", Kind::Table, SetOBT(13), "Table::SetOBT Y", 0},
        CodeCase{"MapSetOBT12", Kind::Map, SetOBT(12), "(none)", 'X'},
        CodeCase{"MapSetOBT13", Kind::Map, SetOBT(13), "(none)", 'Y'},
        CodeCase{"MapSetOBT9", Kind::Map, SetOBT(9), "Map::SetOBT Z", 0},
        CodeCase{"VariableSetOBT12", Kind::Variable, SetOBT(12), "Variable::SetOBT X", 0},
        CodeCase{"VariableSetOBT13", Kind::Variable, SetOBT(13), "Variable::SetOBT Y", 0},
        CodeCase{"TableSetOBV14", Kind::Table, SetOBV(14), "(none)", 'X'},
        CodeCase{"TableSetOBV15", Kind::Table, SetOBV(15), "(none)", 'Y'},
        CodeCase{"TableSetOBV16", Kind::Table, SetOBV(16), "Table::SetOBV Z", 0},
        CodeCase{"MapSetOBV16", Kind::Map, SetOBV(16), "(none)", 'Z'},
        CodeCase{"VariableSetOBV14", Kind::Variable, SetOBV(14), "(none)", 'X'},
        CodeCase{"VariableSetOBV15", Kind::Variable, SetOBV(15), "Variable::SetOBV Y", 0},
        CodeCase{"VariableSetOBV16", Kind::Variable, SetOBV(16), "Variable::SetOBV Z", 0}),
    [](const auto& info) { return std::string(info.param.what); });

// The word has bit 3 set, but the axis has no stored bit to test, so Run raises instead of
// choosing an alternative. The text names the axis even where the kind lacks it, such as Z on a
// variable.
INSTANTIATE_TEST_SUITE_P(
    RunWithoutSelectorBit, OperationCodes,
    testing::Values(
        CodeCase{"TableRunOB7", Kind::Table, RunOB(7), "Table::RunOB X", 0},
        CodeCase{"TableRunOB8", Kind::Table, RunOB(8), "Table::RunOB Y", 0},
        CodeCase{"TableRunOB9", Kind::Table, RunOB(9), "Table::RunOB Z", 0},
        CodeCase{"MapRunOB7", Kind::Map, RunOB(7), "Map::RunOB X", 0},
        CodeCase{"MapRunOB8", Kind::Map, RunOB(8), "Map::RunOB Y", 0},
        CodeCase{"MapRunOB9", Kind::Map, RunOB(9), "Map::RunOB Z", 0},
        CodeCase{"VariableRunOB7", Kind::Variable, RunOB(7), "Variable::RunOB X", 0},
        CodeCase{"VariableRunOB8", Kind::Variable, RunOB(8), "Variable::RunOB Y", 0},
        CodeCase{"VariableRunOB9", Kind::Variable, RunOB(9), "Variable::RunOB Z", 0},
        CodeCase{"TableRunOBT12", Kind::Table, RunOBT(12), "Table::RunOBT X", 0},
        CodeCase{"TableRunOBT13", Kind::Table, RunOBT(13), "Table::RunOBT Y", 0},
        CodeCase{"MapRunOBT12", Kind::Map, RunOBT(12), "Map::RunOBT X", 0},
        CodeCase{"MapRunOBT13", Kind::Map, RunOBT(13), "Map::RunOBT Y", 0},
        CodeCase{"VariableRunOBT12", Kind::Variable, RunOBT(12), "Variable::RunOBT X", 0},
        CodeCase{"VariableRunOBT13", Kind::Variable, RunOBT(13), "Variable::RunOBT Y", 0},
        CodeCase{"TableRunOBV14", Kind::Table, RunOBV(14), "Table::RunOBV X", 0},
        CodeCase{"TableRunOBV15", Kind::Table, RunOBV(15), "Table::RunOBV Y", 0},
        CodeCase{"TableRunOBV16", Kind::Table, RunOBV(16), "Table::RunOBV Z", 0},
        CodeCase{"MapRunOBV14", Kind::Map, RunOBV(14), "Map::RunOBV X", 0},
        CodeCase{"MapRunOBV15", Kind::Map, RunOBV(15), "Map::RunOBV Y", 0},
        CodeCase{"MapRunOBV16", Kind::Map, RunOBV(16), "Map::RunOBV Z", 0},
        CodeCase{"VariableRunOBV14", Kind::Variable, RunOBV(14), "Variable::RunOBV X", 0},
        CodeCase{"VariableRunOBV15", Kind::Variable, RunOBV(15), "Variable::RunOBV Y", 0},
        CodeCase{"VariableRunOBV16", Kind::Variable, RunOBV(16), "Variable::RunOBV Z", 0}),
    [](const auto& info) { return std::string(info.param.what); });

// Texts are compared whole, so "Map RunLimit" must keep its missing s. Limit codes belong to one
// kind: 17 and 18 to variables, 19 and 20 to tables, 21 and 22 to maps; the cases with another
// kind's code raise. Of the three kinds, only a variable answers GetMinMax and GetBinImg.
INSTANTIATE_TEST_SUITE_P(
    RangesLimitsAndReads, OperationCodes,
    testing::Values(
        CodeCase{"TableRunMinMax4", Kind::Table, RunMinMax(4), "(none)", 0},
        CodeCase{"TableRunMinMax5", Kind::Table, RunMinMax(5), "Table::RunMinMax", 0},
        CodeCase{"TableRunMinMax6", Kind::Table, RunMinMax(6), "Table::RunMinMax", 0},
        CodeCase{"MapRunMinMax6", Kind::Map, RunMinMax(6), "(none)", 0},
        CodeCase{"VariableRunMinMax2", Kind::Variable, RunMinMax(2), "(none)", 0},
        CodeCase{"VariableRunMinMax3", Kind::Variable, RunMinMax(3), "Variable::RunMinMax", 0},
        CodeCase{"VariableRunMinMax99", Kind::Variable, RunMinMax(99), "Variable::RunMinMax", 0},
        CodeCase{"TableRunArray10", Kind::Table, RunArray(10), "(none)", 0},
        CodeCase{"TableRunArray11", Kind::Table, RunArray(11), "Table::RunArray", 0},
        CodeCase{"MapRunArray11", Kind::Map, RunArray(11), "(none)", 0},
        CodeCase{"VariableRunArray10", Kind::Variable, RunArray(10), "Variable::RunArray", 0},
        CodeCase{"VariableRunArray11", Kind::Variable, RunArray(11), "Variable::RunArray", 0},
        CodeCase{"TableGetMinMax", Kind::Table, kGetMinMax, "Table::GetMinMax", 0},
        CodeCase{"MapGetMinMax", Kind::Map, kGetMinMax, "Map::GetMinMax", 0},
        CodeCase{"VariableGetMinMax", Kind::Variable, kGetMinMax, "(none)", 0},
        CodeCase{"TableGetBinImg", Kind::Table, kGetBinImg, "Table::GetBinImg", 0},
        CodeCase{"MapGetBinImg", Kind::Map, kGetBinImg, "Map::GetBinImg", 0},
        CodeCase{"VariableGetBinImg", Kind::Variable, kGetBinImg, "(none)", 0},
        CodeCase{"TableRunLimits19", Kind::Table, RunLimits(19), "(none)", 0},
        CodeCase{"TableRunLimits21", Kind::Table, RunLimits(21), "Table RunLimits", 0},
        CodeCase{"MapRunLimits22", Kind::Map, RunLimits(22), "(none)", 0},
        CodeCase{"MapRunLimits19", Kind::Map, RunLimits(19), "Map RunLimit", 0},
        CodeCase{"VariableRunLimits17", Kind::Variable, RunLimits(17), "(none)", 0},
        CodeCase{"VariableRunLimits20", Kind::Variable, RunLimits(20), "Variable RunLimits", 0},
        CodeCase{"TableSetLimits20", Kind::Table, SetLimits(20), "(none)", 0},
        CodeCase{"TableSetLimits17", Kind::Table, SetLimits(17), "Table SetLimits", 0},
        CodeCase{"MapSetLimits21", Kind::Map, SetLimits(21), "(none)", 0},
        CodeCase{"MapSetLimits20", Kind::Map, SetLimits(20), "Map SetLimits", 0},
        CodeCase{"VariableSetLimits18", Kind::Variable, SetLimits(18), "(none)", 0},
        CodeCase{"VariableSetLimits21", Kind::Variable, SetLimits(21), "Variable SetLimits", 0}),
    [](const auto& info) { return std::string(info.param.what); });

// ---- what the applied rules do ------------------------------------------------------------

TEST(RunOB, TakesAlternativeAWhenTheSelectorBitIsSetAndBOtherwise) {
    Table table(0, 0, "T", 3, 1, "x", 0, 1, "y", 0, 1, "");
    table.SetOB(7, kBit, "A", 0, 10, "B", 100, 300);
    // Bit 0 is set as well and must not matter. A's range is spread evenly over the three
    // breakpoints, 5 apart.
    table.RunOB(7, kBitSet | 1);
    EXPECT_EQ(table.XName(), "A");
    EXPECT_EQ(table.XBreakpoints(), (std::vector<double>{0, 5, 10}));
    // The rule stays stored after a Run, so the same code can switch the axis from A to B.
    table.RunOB(7, ~kBitSet);
    EXPECT_EQ(table.XName(), "B");
    EXPECT_EQ(table.XBreakpoints(), (std::vector<double>{100, 200, 300}));
}

// Shifting a 32-bit word by 32 is undefined in C++, so the answer cannot be left to the shift.
// Here it is B, even with all bits of the word set.
TEST(RunOB, ASelectorBitOf32OrMoreTestsAsClear) {
    Variable v(0, 0, "V", 1, "v", 0, 1, "");
    v.SetOB(7, 32, "A", 0, 10, "B", 20, 30);
    v.RunOB(7, 0xFFFFFFFF);
    EXPECT_EQ(v.ValueName(), "B");
    EXPECT_DOUBLE_EQ(v.Min(), 20);
}

// A variable's X rule replaces its value range, over which GetVal scales the stored byte: 20 reads
// as 20 over 0 to 255, but as 20 * 100 / 255, about 7.84, over 0 to 100.
TEST(RunOB, OnTheValueRangeChangesHowWordsRead) {
    Rig rig;
    Variable v(0, 22, "V", 1, "v", 0, 255, "");
    EXPECT_DOUBLE_EQ(v.GetVal(rig.set), 20);
    v.SetOB(7, 0, "percent", 0, 100, "raw", 0, 255);
    v.RunOB(7, 1);
    EXPECT_NEAR(v.GetVal(rig.set), 20 * 100.0 / 255, 1e-12);
}

TEST(RunOBT, FillsTheAxisFromTheChosenTableAndTakesItsValueName) {
    Rig rig;
    Table table(0, 0, "T", 4, 1, "x", 0, 30, "y", 0, 1, "");
    table.SetOBT(12, kBit, 0, 1);
    table.RunOBT(12, kBitSet, rig.elements, rig.set);
    EXPECT_EQ(table.XName(), "src-y");
    // Two values copied, the rest raised to their predecessor.
    EXPECT_EQ(table.XBreakpoints(), (std::vector<double>{5, 40, 40, 40}));
    // The range follows the new breakpoints, first and last.
    EXPECT_DOUBLE_EQ(table.XMin(), 5);
    EXPECT_DOUBLE_EQ(table.XMax(), 40);
}

// With the bit set, position 7 is past the three elements; with it clear, position 1 is the
// variable LO. SetOBT takes both without complaint, so a bad position shows up only at Run, which
// leaves the Y breakpoints as they were.
TEST(RunOBT, ASourceThatIsNoTableOrNoElementIsRefused) {
    Rig rig;
    Map map(0, 0, "M", 2, 2, 1, "x", 0, 1, "y", 0, 1, "z", 0, 1, "");
    map.SetOBT(13, kBit, 7, 1);
    EXPECT_EQ(Raised<EElement>([&] { map.RunOBT(13, kBitSet, rig.elements, rig.set); }),
              "Element index out of range");
    EXPECT_EQ(Raised<EElement>([&] { map.RunOBT(13, 0, rig.elements, rig.set); }),
              "Source is not a Table");
    EXPECT_EQ(map.YBreakpoints(), (std::vector<double>{0, 1}));
}

TEST(RunOBV, TakesTheRangeFromTheVariablesWithoutNewBreakpoints) {
    Rig rig;
    Map map(0, 0, "M", 3, 2, 1, "x", 0, 2, "y", 0, 1, "z", 0, 1, "");
    // A reads 20 from position 1 and 80 from position 2; B names them the other way round.
    map.SetOBV(14, kBit, 1, 2, 2, 1, "A", "B");
    map.RunOBV(14, kBitSet, rig.elements, rig.set);
    EXPECT_EQ(map.XName(), "A");
    EXPECT_DOUBLE_EQ(map.XMin(), 20);
    EXPECT_DOUBLE_EQ(map.XMax(), 80);
    // Unlike RunOB, this rule leaves the constructor's breakpoints, so they need not lie within
    // the new range.
    EXPECT_EQ(map.XBreakpoints(), (std::vector<double>{0, 1, 2}));
    map.RunOBV(14, 0, rig.elements, rig.set);
    EXPECT_EQ(map.XName(), "B");
    // A minimum above the maximum is kept as it comes, not swapped.
    EXPECT_DOUBLE_EQ(map.XMin(), 80);
    EXPECT_DOUBLE_EQ(map.XMax(), 20);
}

// A takes its minimum from the source table at position 0, whose own GetMinMax raises, and B fails
// on position 9, past the end. The old name and maximum survive, so neither may be assigned before
// the sources have been read.
TEST(RunOBV, AnIndexThatNamesNoVariableChangesNothing) {
    Rig rig;
    Table table(0, 0, "T", 2, 1, "x", 0, 1, "y", 0, 1, "");
    table.SetOBV(15, kBit, 0, 2, 9, 2, "A", "B");
    EXPECT_EQ(Raised<EElement>([&] { table.RunOBV(15, kBitSet, rig.elements, rig.set); }),
              "Table::GetMinMax");
    EXPECT_EQ(Raised<EElement>([&] { table.RunOBV(15, 0, rig.elements, rig.set); }),
              "Element index out of range");
    EXPECT_EQ(table.YName(), "y");
    EXPECT_DOUBLE_EQ(table.YMax(), 1);
}

// SetLimits stores the limit and RunLimits with the same code applies it to the bytes. For a table
// 20 is the upper limit, so 200 and 255 become 100, and 19 the lower one, so 10 becomes 20. For a
// map 21 is the lower limit: 1 and 2 become 3, while 4 stays.
TEST(RunLimits, WriteValuesBeyondTheLimitBackAsTheLimit) {
    Rig rig;
    Table table(0, 0, "T", 4, 1, "x", 0, 1, "y", 0, 255, "");
    Poke(rig.set, 0, {10, 200, 50, 255});
    table.SetLimits(100, 20);
    table.RunLimits(20, rig.set);
    EXPECT_EQ(Bytes(rig.set, 0, 4), (std::vector<std::uint8_t>{10, 100, 50, 100}));
    table.SetLimits(20, 19);
    table.RunLimits(19, rig.set);
    EXPECT_EQ(Bytes(rig.set, 0, 4), (std::vector<std::uint8_t>{20, 100, 50, 100}));

    Map map(0, 4, "M", 2, 2, 1, "x", 0, 1, "y", 0, 1, "z", 0, 255, "");
    Poke(rig.set, 4, {1, 2, 3, 4});
    map.SetLimits(3, 21);
    map.RunLimits(21, rig.set);
    EXPECT_EQ(Bytes(rig.set, 4, 4), (std::vector<std::uint8_t>{3, 3, 3, 4}));
}

// An unset limit must not act as a default number: an upper limit of 0, for example, would turn
// the stored 20 into 0.
TEST(RunLimits, WithoutSetLimitsLeaveTheValuesAlone) {
    Rig rig;
    Variable v(0, 22, "V", 1, "v", 0, 255, "");
    v.RunLimits(17, rig.set);
    v.RunLimits(18, rig.set);
    EXPECT_DOUBLE_EQ(v.GetVal(rig.set), 20);
}

// Bit 30 of the first argument makes the variable signed. FF FE is the big-endian word 65534, or
// 65534 - 65536 = -2 when signed. The sign is taken at the variable's own width, so the single
// byte FE gives 254 - 256 = -2.
TEST(GetBinImg, IsTheWordSignExtendedForASignedVariable) {
    Tabella set = MakeSet(4);
    Poke(set, 0, {0xFF, 0xFE});
    EXPECT_EQ(Variable(0, 0, "V", 2, "v", 0, 1, "").GetBinImg(set), 0xFFFE);
    EXPECT_EQ(Variable(1u << 30, 0, "V", 2, "v", 0, 1, "").GetBinImg(set), -2);
    EXPECT_EQ(Variable(1u << 30 | 7, 1, "V", 1, "v", 0, 1, "").GetBinImg(set), -2);
    // Group keeps the low 16 bits, so 0x12345 loses bit 16 and the sign bit does not show in it.
    EXPECT_EQ(Variable(1u << 30 | 0x12345, 0, "V", 1, "v", 0, 1, "").Group(), 0x2345u);
}

} // namespace
