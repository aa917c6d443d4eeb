/*
 * Checks how BuildConsolePacket turns the first table of a device document into a packet. Rows of
 * kind 0 are quantities and rows of kind 1 are constants; a quantity names two constants as its
 * limits, and the packet orders the quantities by position. The outcome is a packet, a null
 * pointer or an exception, and a table of cases covers all three through one test body. The
 * remaining tests build their documents themselves, to cover a missing table, the choice among
 * several tables, a round trip through a file and the size limits. All of them run with ',' as the
 * decimal separator.
 */
#include "console/live/BuildConsolePacket.h"

#include "DeviceRows.h"
#include "console/config/Appcfg.h"
#include "console/config/KStack.h"
#include "platform/Convert.h"
#include "platform/FormatSettings.h"
#include "tests/support/LargestAllocation.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace console;

namespace {

using namespace device_rows;
using namespace platform;

// One quantity as the finished packet should hold it. Lists of these follow the order of
// positions, not the order of the table's rows.
struct Expected {
    std::string name;
    int type;
    double raw, min, max;
    int decimals;
};

// The exception class a case must end with; No means that BuildConsolePacket has to return.
enum class Fails { No, AppCfg, Container, Convert, Packet };

// A case has one of three outcomes: fails other than No expects an exception with this message,
// none expects a null pointer, and otherwise packet is compared. An empty packet list still
// requires a packet, one without quantities.
struct DeviceCase {
    std::string what;
    std::vector<Row> rows;
    std::vector<Expected> packet = {};
    bool none = false;
    Fails fails = Fails::No;
    std::string message = {};
    // Columns the table is created with. Cases about a missing column leave one out and expect its
    // name in the error.
    std::vector<std::string> columns = kColumns;
};

// Lets GoogleTest print the case's description when it fails.
std::ostream& operator<<(std::ostream& os, const DeviceCase& c) {
    return os << c.what;
}

// Fixes the decimal separator to ',' so that a '.' in a device file reads only through the
// number helpers, never through the locale.
class DeviceTest : public testing::Test {
protected:
    void SetUp() override { Formats().decimalSeparator = ','; }
    void TearDown() override { Formats() = saved_; }

private:
    // Filled when the fixture is constructed, which is before SetUp changes the separator, so
    // TearDown puts back the settings that were in force before the test.
    FormatSettings saved_ = Formats();
};

void ExpectPacket(const PacchettoCons& p, const std::vector<Expected>& expected) {
    // This must stop the function on a mismatch, since the loop indexes the expected list by the
    // packet's count. It leaves only this helper; the calling test goes on.
    ASSERT_EQ(p.QuantityCount(), static_cast<int>(expected.size()));
    int bytes = 0;
    for (int i = 0; i < p.QuantityCount(); ++i) {
        const Variabile& q = *p.QuantityAt(i);
        const Expected& e = expected[static_cast<std::size_t>(i)];
        EXPECT_EQ(q.Name(), e.name) << "quantity " << i;
        EXPECT_EQ(q.TypeCode(), e.type) << e.name;
        EXPECT_DOUBLE_EQ(q.Raw(), e.raw) << e.name;
        EXPECT_DOUBLE_EQ(q.Min(), e.min) << e.name;
        EXPECT_DOUBLE_EQ(q.Max(), e.max) << e.name;
        EXPECT_EQ(p.DecimalsAt(i), e.decimals) << e.name;
        EXPECT_EQ(p.IsShown(i), 1) << e.name;
        // Adds up the widths separately to check the packet's own total. The example device has
        // one quantity of 2 bytes and one of 1, so 3.
        bytes += Variabile::ByteWidth(q.TypeCode());
    }
    EXPECT_EQ(p.ByteSize(), bytes);
}

// Checks the class apart from the message, so that the right text thrown as the wrong type still
// fails. The casts accept derived classes too, and No matches nothing.
bool IsOfKind(const Exception& e, Fails kind) {
    switch (kind) {
    case Fails::AppCfg:
        return dynamic_cast<const EAppCfg*>(&e) != nullptr;
    case Fails::Container:
        return dynamic_cast<const EKStack*>(&e) != nullptr;
    case Fails::Convert:
        return dynamic_cast<const EConvertError*>(&e) != nullptr;
    case Fails::Packet:
        return dynamic_cast<const EPacchettoCons*>(&e) != nullptr;
    case Fails::No:
        break;
    }
    return false;
}

// Rows of the example device: two temperature limits, the quantities, then the speed limits.
const std::vector<Row> kExampleRows = {
    Constant("T_MAX", "215"),
    Constant("T_MIN", "-40"),
    Quantity("Water temp.", "T_MAX", "T_MIN", "0", "3", "2", "1"),
    Quantity("Engine speed", "RPM_MAX", "RPM_MIN", "0", "1", "1", "0"),
    Constant("RPM_MAX", "16383,75"),
    Constant("RPM_MIN", "0"),
};
// Engine speed comes first because its position is 1, although its row follows that of the water
// temperature. The limits are the constants' values: RPM_MAX "16383,75" becomes 16383.75, and the
// constants may stand before or after the quantity that names them.
const std::vector<Expected> kExamplePacket = {{"Engine speed", 1, 0, 0, 16383.75, 0},
                                              {"Water temp.", 3, 0, -40, 215, 1}};

class BuildConsolePacketTest : public DeviceTest, public testing::WithParamInterface<DeviceCase> {};

TEST_P(BuildConsolePacketTest, BuildsThePacketOrFailsAsTheDeviceDeserves) {
    const DeviceCase& c = GetParam();
    AppCfg doc;
    AddTable(doc, "DISPOSITIVO", c.rows, c.columns);
    try {
        std::unique_ptr<PacchettoCons> p = BuildConsolePacket(doc);
        // Reached only when nothing was thrown, so a case that expects an exception fails here
        // instead of going on to compare a packet.
        ASSERT_EQ(c.fails, Fails::No) << "no error, expected: " << c.message;
        if (c.none) {
            EXPECT_EQ(p, nullptr);
            return;
        }
        ASSERT_NE(p, nullptr);
        ExpectPacket(*p, c.packet);
    } catch (const Exception& e) {
        // An exception in a case that expects none is reported with its text; otherwise both text
        // and class have to match.
        ASSERT_NE(c.fails, Fails::No) << "unexpected error: " << e.Message();
        EXPECT_EQ(e.Message(), c.message);
        EXPECT_TRUE(IsOfKind(e, c.fails)) << "wrong exception class for " << e.Message();
    }
}

// Returns the full column list less one name, with the order of the others kept.
std::vector<std::string> Without(const std::string& column) {
    std::vector<std::string> columns;
    for (const std::string& c : kColumns)
        if (c != column)
            columns.push_back(c);
    return columns;
}

// The arguments after the name are maximum, minimum, raw value, type, position and decimals: a
// single byte at position 1 with limits from V_MAX and V_MIN. Used without those constants, it
// gets 0 for both limits.
const Row kSpeed = Quantity("Speed", "V_MAX", "V_MIN", "0", "0", "1", "0");
const Row kVMax = Constant("V_MAX", "255");
const Row kVMin = Constant("V_MIN", "0");

// An odd number of constants gives no packet, while any even number, zero included, is accepted.
// Raw values and limits are read leniently: "7,5 rpm" gives 7.5, "1,2,3" gives 1.2, and "abc" or
// an empty text gives 0. Type, position and decimals must be whole integers after trimming, so
// "1.5" and "2a" throw, and two blanks are reported as ''. Names are trimmed but their case
// counts. A kind must match exactly, so " 0" is no quantity. TASTO_INCR is read for quantities,
// and its value 1, even as " 1", makes two more columns necessary.
INSTANTIATE_TEST_SUITE_P(
    Devices, BuildConsolePacketTest,
    testing::Values(
        DeviceCase{.what = "the example device", .rows = kExampleRows, .packet = kExamplePacket},
        DeviceCase{.what = "an empty table", .rows = {}, .packet = {}},
        // No constants is an even number: the quantities get 0 as both limits.
        DeviceCase{.what = "quantities without constants",
                   .rows = {Quantity("A", "A_MAX", "A_MIN", "3", "0", "2", "1"),
                            Quantity("B", "B_MAX", "B_MIN", "4", "4", "1", "2")},
                   .packet = {{"B", 4, 4, 0, 0, 2}, {"A", 0, 3, 0, 0, 1}}},
        // A limit that names no constant row reads as 0.
        DeviceCase{.what = "a limit name without its constant",
                   .rows = {Quantity("Speed", "V_MAX", "NO_SUCH", "0", "0", "1", "0"), kVMax,
                            Constant("OTHER", "7")},
                   .packet = {{"Speed", 0, 0, 0, 255, 0}}},
        DeviceCase{.what = "limit names are case-sensitive",
                   .rows = {Quantity("Speed", "v_max", "V_MIN", "0", "0", "1", "0"), kVMax,
                            Constant("V_MIN", "-5")},
                   .packet = {{"Speed", 0, 0, -5, 0, 0}}},
        DeviceCase{.what = "the first of two equal constants wins",
                   .rows = {kSpeed, Constant("V_MAX", "100"), kVMin, Constant("V_MAX", "200"),
                            Constant("V_MIN", "-1")},
                   .packet = {{"Speed", 0, 0, 0, 100, 0}}},
        DeviceCase{
            .what = "names and numbers are trimmed",
            .rows = {Quantity("  Lambda\t", " L_MAX ", "L_MIN ", " 2,5 ", " 1 ", " 1 ", " 3 "),
                     Constant(" L_MAX ", " 2 "), Constant("L_MIN", "0")},
            .packet = {{"Lambda", 1, 2.5, 0, 2, 3}}},
        DeviceCase{.what = "decimal values with comma or point",
                   .rows = {Quantity("A", "A_MAX", "A_MIN", "1,5", "0", "1", "0"),
                            Quantity("B", "A_MAX", "A_MIN", "12.25", "0", "2", "0"),
                            Quantity("C", "A_MAX", "A_MIN", "abc", "0", "3", "0"),
                            Quantity("D", "A_MAX", "A_MIN", "", "0", "4", "0"),
                            Quantity("E", "A_MAX", "A_MIN", "7,5 rpm", "0", "5", "0"),
                            Quantity("F", "A_MAX", "A_MIN", "1,2,3", "0", "6", "0"),
                            Constant("A_MAX", "-0,125"), Constant("A_MIN", "-1e2")},
                   .packet = {{"A", 0, 1.5, -100, -0.125, 0},
                              {"B", 0, 12.25, -100, -0.125, 0},
                              {"C", 0, 0, -100, -0.125, 0},
                              {"D", 0, 0, -100, -0.125, 0},
                              {"E", 0, 7.5, -100, -0.125, 0},
                              {"F", 0, 1.2, -100, -0.125, 0}}},
        // Kinds 0 and 1 are the exact texts; everything else, kinds 8 and 9 included, is
        // not the packet's.
        DeviceCase{.what = "rows of other kinds are ignored",
                   .rows = {kSpeed,
                            kVMax,
                            kVMin,
                            With(kSpeed, "CODICE_OGGETTO", " 0"),
                            With(kSpeed, "CODICE_OGGETTO", "0 "),
                            With(kSpeed, "CODICE_OGGETTO", "00"),
                            With(kSpeed, "CODICE_OGGETTO", ""),
                            With(kSpeed, "CODICE_OGGETTO", "X"),
                            With(kVMax, "CODICE_OGGETTO", " 1"),
                            {{"CODICE_OGGETTO", "8"},
                             {"NOME_OGGETTO", "COM2"},
                             {"NUMERO_POSIZIONE", "19200"}},
                            {{"CODICE_OGGETTO", " 9 "}, {"NOME_MAX", "00020A10"}}},
                   .packet = {{"Speed", 0, 0, 0, 255, 0}}},
        DeviceCase{.what = "an undefined type code is kept",
                   .rows = {Quantity("Spare", "", "", "0", "9", "2", "0"), kSpeed, kVMax, kVMin},
                   .packet = {{"Speed", 0, 0, 0, 255, 0}, {"Spare", 9, 0, 0, 0, 0}}},
        DeviceCase{.what = "one constant", .rows = {kSpeed, kVMax}, .none = true},
        DeviceCase{.what = "three constants",
                   .rows = {kSpeed, kVMax, kVMin, Constant("X", "1")},
                   .none = true},
        // The pairing is checked before any quantity is read.
        DeviceCase{.what = "odd constants and a bad quantity",
                   .rows = {With(kSpeed, "TIPO_OGGETTO", "x"), kVMax},
                   .none = true},
        DeviceCase{.what = "a repeated position",
                   .rows = {kSpeed, With(kSpeed, "NOME_OGGETTO", "Other")},
                   .fails = Fails::Packet,
                   .message = "EPacchettoCons: Due Campi con la stessa posizione; controllare il "
                              "dispositivo."},
        DeviceCase{.what = "position 0",
                   .rows = {kSpeed, With(kSpeed, "NUMERO_POSIZIONE", "0")},
                   .fails = Fails::Packet,
                   .message = "EPacchettoCons: Posizione non ammessa; controllare il dispositivo."},
        DeviceCase{.what = "a type that is not an integer",
                   .rows = {With(kSpeed, "TIPO_OGGETTO", "1.5")},
                   .fails = Fails::Convert,
                   .message = "'1.5' is not a valid integer value"},
        DeviceCase{.what = "an empty position",
                   .rows = {With(kSpeed, "NUMERO_POSIZIONE", "  ")},
                   .fails = Fails::Convert,
                   .message = "'' is not a valid integer value"},
        DeviceCase{.what = "decimals that are not an integer",
                   .rows = {With(kSpeed, "NUMERO_GRUPPO", "2a")},
                   .fails = Fails::Convert,
                   .message = "'2a' is not a valid integer value"},
        DeviceCase{.what = "no kind column",
                   .rows = {kSpeed},
                   .fails = Fails::AppCfg,
                   .message = "Field Not Found: CODICE_OGGETTO",
                   .columns = Without("CODICE_OGGETTO")},
        DeviceCase{.what = "quantities need the key column",
                   .rows = {kSpeed},
                   .fails = Fails::AppCfg,
                   .message = "Field Not Found: TASTO_INCR",
                   .columns = Without("TASTO_INCR")},
        DeviceCase{.what = "a key of 1 needs its decrement column",
                   .rows = {With(kSpeed, "TASTO_INCR", " 1")},
                   .fails = Fails::AppCfg,
                   .message = "Field Not Found: TASTO_DECR",
                   .columns = Without("TASTO_DECR")},
        DeviceCase{.what = "a key of 1 needs its label column",
                   .rows = {With(kSpeed, "TASTO_INCR", "1")},
                   .fails = Fails::AppCfg,
                   .message = "Field Not Found: LABEL_INCR",
                   .columns = Without("LABEL_INCR")},
        DeviceCase{.what = "other keys need neither",
                   .rows = {With(kSpeed, "TASTO_INCR", "2"), kVMax, kVMin},
                   .packet = {{"Speed", 0, 0, 0, 255, 0}},
                   .columns = {"CODICE_OGGETTO", "NOME_OGGETTO", "NOME_MAX", "NOME_MIN",
                               "VALORE_OGGETTO", "TIPO_OGGETTO", "NUMERO_POSIZIONE",
                               "NUMERO_GRUPPO", "TASTO_INCR"}},
        DeviceCase{.what = "constants need only name and value",
                   .rows = {kVMax, kVMin},
                   .packet = {},
                   .columns = {"CODICE_OGGETTO", "NOME_OGGETTO", "VALORE_OGGETTO"}},
        DeviceCase{.what = "quantities need the limit columns",
                   .rows = {kSpeed},
                   .fails = Fails::AppCfg,
                   .message = "Field Not Found: NOME_MIN",
                   .columns = Without("NOME_MIN")}));

TEST_F(DeviceTest, ADocumentWithoutTablesFailsWithTheContainerRangeError) {
    AppCfg doc;
    // A key alone gives the document some content but no table, so the error comes from asking for
    // the first table.
    doc.SetKey("VERSION", "1");
    try {
        BuildConsolePacket(doc);
        // A normal return must fail as well; without this line the test would pass when nothing is
        // thrown.
        FAIL() << "no error";
    } catch (const EKStack& e) {
        EXPECT_EQ(e.Message(), "[]Range");
    }
}

TEST_F(DeviceTest, OnlyTheFirstTableIsReadWhateverItsName) {
    AppCfg doc;
    // The name added first sorts last, so a choice by alphabetical order would pick the other
    // table. That one has three constants, an odd number, and would give a null pointer instead of
    // the example packet.
    AddTable(doc, "ZZ_LAST_NAME", kExampleRows);
    AddTable(doc, "AA_FIRST_NAME", {kSpeed, kVMax, kVMin, Constant("ODD", "1")});
    std::unique_ptr<PacchettoCons> p = BuildConsolePacket(doc);
    ASSERT_NE(p, nullptr);
    ExpectPacket(*p, kExamplePacket);
}

TEST_F(DeviceTest, ADeviceFileReadBackFromDiskBuildsTheSamePacket) {
    TempFolder folder;
    const std::string path = folder / "CNS_ABCDEFGH$01.DCN";
    {
        // The inner block ends this document's life before the file is loaded, so what is checked
        // below can come only from the disk.
        AppCfg doc;
        AddTable(doc, "DISPOSITIVO", kExampleRows);
        doc.Save(path, "DEVICE", false);
    }
    AppCfg loaded;
    loaded.Load(path);
    std::unique_ptr<PacchettoCons> p = BuildConsolePacket(loaded);
    ASSERT_NE(p, nullptr);
    ExpectPacket(*p, kExamplePacket);
    EXPECT_EQ(p->ByteSize(), 3);

    // Engine speed 0x8000 is half scale; water temperature 0x00 is mid range.
    p->DecodeFrame("800000");
    EXPECT_NEAR(static_cast<double>(p->QuantityAt(0)->Value()), 8192, 1e-9);
    EXPECT_NEAR(static_cast<double>(p->QuantityAt(1)->Value()), 88, 1e-9);
}

// A device file of `groups` quantities: each group is a count of quantities of one type code,
// with positions falling from the highest so that the packet has every one of them to sort.
std::string SaveDeviceOfQuantities(const TempFolder& folder,
                                   const std::vector<std::pair<int, std::string>>& groups) {
    // The total has to be known before any row is written, because positions start from it and
    // fall to 1.
    int total = 0;
    for (const auto& [count, type] : groups)
        total += count;
    // Two constants keep the count even, so a null pointer can come only from the size limits and
    // not from the pairing rule.
    std::vector<Row> rows = {kVMax, kVMin};
    // Runs on across the groups without starting again, so that no position repeats. With groups
    // of 511 and 1, the first row is Q512 and the single quantity of the second group is Q1.
    int position = total;
    for (const auto& [count, type] : groups)
        for (int i = 0; i < count; ++i, --position)
            rows.push_back(Quantity("Q" + std::to_string(position), "V_MAX", "V_MIN", "0", type,
                                    std::to_string(position), "0"));
    AppCfg doc;
    AddTable(doc, "DISPOSITIVO", rows);
    // The file name is the same on each call, so callers that share a folder must load one device
    // before saving the next.
    const std::string path = folder / "CNS_ABCDEFGH$01.DCN";
    doc.Save(path, "DEVICE", true);
    return path;
}

TEST_F(DeviceTest, APacketBeyondTheReceiveBufferIsRefusedBeforeItIsBuilt) {
    // The counts in the table below are worked out for these two limits. If either limit changes,
    // compilation stops here until the cases are worked out again.
    static_assert(kMaxPacketBytes == 511 && kMaxQuantities == 511);
    // Types 2 and 5 take 4 bytes, 1 and 4 take 2, 0 and 3 take 1, and 7, 8 and 9 take none. So 127
    // * 4 + 3 = 511 fits and 128 * 4 = 512 does not; 255 * 2 + 1 = 511 fits and 255 * 2 + 2 = 512
    // does not. The quantities without width test the count limit by itself: 512 of them are
    // refused at 0 bytes, and 511 with one single byte are refused although the packet would be 1
    // byte long.
    const struct {
        const char* what;
        std::vector<std::pair<int, std::string>> groups;
        int bytes; // -1: no packet
    } cases[] = {
        {"511 single bytes", {{511, "0"}}, 511},
        {"512 single bytes", {{512, "0"}}, -1},
        {"127 long words and 3 bytes", {{127, "2"}, {3, "3"}}, 511},
        {"128 long words", {{128, "5"}}, -1},
        {"255 words and a byte", {{255, "4"}, {1, "0"}}, 511},
        {"a byte over after 255 words", {{255, "1"}, {2, "0"}}, -1},
        {"511 quantities of no width", {{511, "7"}}, 0},
        {"512 quantities of no width", {{512, "9"}}, -1},
        {"a single byte past 511 of no width", {{511, "8"}, {1, "0"}}, -1},
        {"20000 single bytes", {{20000, "0"}}, -1},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = SaveDeviceOfQuantities(folder, c.groups);
        AppCfg doc;
        doc.Load(path);
        // Reset after the load, so that memory taken for reading the file does not count towards
        // the limit checked below.
        largest_allocation::Reset();
        const std::unique_ptr<PacchettoCons> p = BuildConsolePacket(doc);
        if (c.bytes < 0) {
            EXPECT_EQ(p, nullptr);
            // Refused on the way through the rows: nothing grows beyond what 511 quantities take.
            EXPECT_LT(largest_allocation::Bytes(), std::size_t{64} << 10);
            continue;
        }
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->ByteSize(), c.bytes);
        int count = 0;
        for (const auto& group : c.groups)
            count += group.first;
        ASSERT_EQ(p->QuantityCount(), count);
        // The rows were saved from the highest position down, so Q1 at the front and the highest
        // number at the end show that the packet was sorted.
        EXPECT_EQ(p->QuantityAt(0)->Name(), "Q1");
        EXPECT_EQ(p->QuantityAt(count - 1)->Name(), "Q" + std::to_string(count));
    }
}

} // namespace
