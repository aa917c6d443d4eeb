#include "console/calibration/CalibrationDevice.h"
#include "console/calibration/DeviceFileNames.h"
#include "console/calibration/Map.h"
#include "console/calibration/Table.h"
#include "console/calibration/Variable.h"
#include "platform/Convert.h"

#include "CalibrationTestSupport.h"
#include "DescriptorRows.h"
#include "tests/support/LargestAllocation.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

using namespace console;

using namespace descriptor_rows;
using namespace platform;

namespace {

// Each test gets its own folder and device. A second Load within a test writes to the same path
// and reuses the same device.
class Descriptor : public testing::Test {
protected:
    // Writes a descriptor of these records and loads it.
    bool Load(const std::string& version, const std::vector<Row>& rows,
              const std::string& docName = kDocumentName) {
        AppCfg doc;
        FillDescriptor(doc, version, rows);
        doc.Save(path_, docName, true);
        return device_.LoadDevice(path_);
    }
    // Copied into a plain vector, so that one comparison checks the count, the order and the
    // values.
    std::vector<unsigned> Addresses() const {
        std::vector<unsigned> list;
        for (unsigned i = 0; i < device_.BlockAddresses().Count(); ++i)
            list.push_back(device_.BlockAddresses()[i]);
        return list;
    }
    std::vector<unsigned> Offsets() const {
        std::vector<unsigned> list;
        for (const auto& e : device_.Elements())
            list.push_back(e ? e->Offset() : 9999);
        return list;
    }

    TempFolder folder_;
    // Built from folder_, which therefore has to be declared before it.
    std::string path_ = folder_ / "GEN_TEST$01.DGN";
    CalibrationDevice device_;
};

// Together 146 bytes: 16 points of one byte, 8 x 8 points of two bytes, and one variable of two
// bytes.
const std::vector<Row> kItems = {TableRow("T", "16", "0"), MapRow("M", "8", "8", "1"),
                                 VariableRow("V", "1")};

TEST_F(Descriptor, Version2HasOneBlockAndPacksItemsBackToBack) {
    // The count of 7 in this record must have no effect in version 2.0, which has a single block.
    std::vector<Row> rows = {Block("512", "4096", "7")};
    rows.insert(rows.end(), kItems.begin(), kItems.end());
    ASSERT_TRUE(Load("2.0", rows));
    EXPECT_EQ(device_.BlockSize(), 512u);
    EXPECT_EQ(device_.BlockCount(), 1u);
    EXPECT_EQ(Addresses(), (std::vector<unsigned>{4096}));
    EXPECT_FALSE(device_.MultiMapWarning());
    ASSERT_EQ(device_.ElementCount(), 3u);
    // The map starts after the table's 16 bytes, and the variable after 8 * 8 * 2 more, at 16 +
    // 128 = 144.
    EXPECT_EQ(Offsets(), (std::vector<unsigned>{0, 16, 144}));
    EXPECT_EQ(device_.Elements()[0]->Kind(), Element::kTable);
    EXPECT_EQ(device_.Elements()[1]->Kind(), Element::kMap);
    EXPECT_EQ(device_.Elements()[2]->Kind(), Element::kVariable);
    ASSERT_NE(device_.Document(), nullptr);
    EXPECT_EQ(device_.Document()->GetKey("VERSION"), "2.0");
}

TEST_F(Descriptor, ItemsThatOverflowTheBlockLoadAsFalseButStay) {
    // The items need 146 bytes and the block has 100. The load reports that by returning false,
    // yet builds every item at the offset it would have had in a larger block.
    std::vector<Row> rows = {Block("100", "4096", "1")};
    rows.insert(rows.end(), kItems.begin(), kItems.end());
    EXPECT_FALSE(Load("2.0", rows));
    EXPECT_EQ(device_.ElementCount(), 3u);
    EXPECT_EQ(Offsets(), (std::vector<unsigned>{0, 16, 144}));
}

TEST_F(Descriptor, Version3PlacesBlocksByTheirAddressRecords) {
    // The address records come in the order 2, 1, so the result shows that their index decides and
    // not their position. Block 0 keeps the address of the block record.
    ASSERT_TRUE(Load("3.0", {Block("64", "4096", "3"), BlockAddress("2", "12288"),
                             BlockAddress("1", "8192"), VariableRow("V", "0")}));
    EXPECT_EQ(device_.BlockCount(), 3u);
    EXPECT_EQ(Addresses(), (std::vector<unsigned>{4096, 8192, 12288}));
    EXPECT_TRUE(device_.MultiMapWarning());
}

TEST_F(Descriptor, BlocksWithoutAnAddressRecordStartAtZeroAndRecordsCanMoveBlockZero) {
    // The record for index 0 replaces the 4096 of the block record; blocks 1 and 2 have no record
    // and stay at 0.
    ASSERT_TRUE(Load("3.0", {Block("64", "4096", "3"), BlockAddress("0", "500")}));
    EXPECT_EQ(Addresses(), (std::vector<unsigned>{500, 0, 0}));
}

TEST_F(Descriptor, AnAddressRecordPastTheBlocksIsARangeError) {
    EXPECT_EQ(Raised<Exception>([&] {
                  // Three blocks have the indices 0 to 2, so 5 raises out of LoadDevice instead of
                  // making it return false.
                  Load("3.0", {Block("64", "4096", "3"), BlockAddress("5", "1")});
              }),
              "[]Range");
}

TEST_F(Descriptor, Version2IgnoresBlockCountAndAddressRecords) {
    // In version 3.0 both records would raise, the count of 0 as "numblocks" and the index 5 as a
    // range error.
    ASSERT_TRUE(Load("2.0", {Block("64", "4096", "0"), BlockAddress("5", "1")}));
    EXPECT_EQ(Addresses(), (std::vector<unsigned>{4096}));
}

TEST_F(Descriptor, OnlyTheFirstBlockRecordCounts) {
    ASSERT_TRUE(Load("3.0", {Block("64", "4096", "2"), Block("8", "1", "5")}));
    EXPECT_EQ(device_.BlockSize(), 64u);
    EXPECT_EQ(Addresses(), (std::vector<unsigned>{4096, 0}));
}

TEST_F(Descriptor, WithoutABlockRecordTheBlockIsEmptyAtZero) {
    ASSERT_TRUE(Load("3.0", {}));
    EXPECT_EQ(device_.BlockSize(), 0u);
    EXPECT_EQ(Addresses(), (std::vector<unsigned>{0}));
    // Even a variable of one byte overflows a block of size 0, so this load returns false while
    // the empty descriptor above loads.
    EXPECT_FALSE(Load("3.0", {VariableRow("V", "0")}));
}

TEST_F(Descriptor, RecordsOfOtherTypesTakeNoRoom) {
    // A takes one byte and B two, which fills the block of 3 exactly. Room taken by either skipped
    // record would move B from offset 1 and overflow the block. The blank before 12 also shows
    // that a leading space in a number is accepted.
    ASSERT_TRUE(Load("2.0", {Block("3", "0", "1"), VariableRow("A", "0"),
                             With(VariableRow("skipped", "2"), "TIPO_OGGETTO", "7"),
                             With(VariableRow("skipped", "2"), "TIPO_OGGETTO", " 12"),
                             VariableRow("B", "1")}));
    ASSERT_EQ(device_.ElementCount(), 2u);
    EXPECT_EQ(Offsets(), (std::vector<unsigned>{0, 1}));
    EXPECT_EQ(device_.Elements()[1]->Name(), "B");
}

TEST_F(Descriptor, WordSizeCodesAndItemFields) {
    // The word size codes 0, 1 and 2 mean 1, 2 and 4 bytes, while 3 and 9 here count as one byte.
    ASSERT_TRUE(Load(
        "2.0",
        {Block("200", "0", "1"), TableRow("ONE", "2", "3"), TableRow("TWO", "2", "1"),
         TableRow("FOUR", "2", "2"),
         With(With(With(With(VariableRow("  PADDED  ", "9", "1073741829"), "NOME_X", " volts "),
                        "MIN_X", "-1.5"),
                   "MAX_X", "abc"),
              "MEMO", "  kept as it is  ")}));
    // Two points each: 2 * 1 = 2, then 2 + 2 * 2 = 6, then 6 + 2 * 4 = 14.
    EXPECT_EQ(Offsets(), (std::vector<unsigned>{0, 2, 6, 14}));
    const auto& v = dynamic_cast<const Variable&>(*device_.Elements()[3]);
    EXPECT_EQ(v.Name(), "PADDED");
    EXPECT_EQ(v.ValueName(), "volts");
    EXPECT_EQ(v.WordSize(), 1u);
    EXPECT_DOUBLE_EQ(v.Min(), -1.5);
    // A limit that is no number reads as 0 and raises nothing, unlike the integer fields.
    EXPECT_DOUBLE_EQ(v.Max(), 0.0);
    // Names lose their outer blanks, but the memo must keep them.
    EXPECT_EQ(v.Memo(), "  kept as it is  ");
    // 1073741829 is 2^30 + 5: bit 30 comes out as the sign flag and the rest as group 5.
    EXPECT_TRUE(v.Signed());
    EXPECT_EQ(v.Group(), 5u);
    const auto& four = dynamic_cast<const Table&>(*device_.Elements()[2]);
    EXPECT_EQ(four.WordSize(), 4u);
    EXPECT_FALSE(four.Signed());
}

TEST_F(Descriptor, AMapTakesAllItsAxes) {
    Row map = MapRow("M", "3", "2", "1");
    map["NOME_Y"] = " load ";
    map["MIN_Y"] = "10";
    map["MAX_Y"] = "30";
    map["NOME_Z"] = " ms";
    map["MAX_Z"] = "5,5"; // the C library stops at the comma
    // 3 x 2 points of two bytes fill the block of 12 exactly, so a wrong point count or word size
    // above these would make the load fail.
    ASSERT_TRUE(Load("2.0", {Block("12", "0", "1"), map}));
    const auto& m = dynamic_cast<const Map&>(*device_.Elements()[0]);
    EXPECT_EQ(m.XPoints(), 3u);
    EXPECT_EQ(m.YPoints(), 2u);
    EXPECT_EQ(m.YName(), "load");
    // Two points put the breakpoints on the limits themselves, 10 and 30.
    EXPECT_EQ(m.YBreakpoints(), (std::vector<double>{10, 30}));
    EXPECT_EQ(m.ZName(), "ms");
    EXPECT_DOUBLE_EQ(m.ZMax(), 5.0);
}

TEST_F(Descriptor, RuleLinesSkipEmptyLinesAndComments) {
    std::vector<std::string> rules;
    // The lines are delivered during the load, so the hook has to be set before it.
    device_.SetRuleHook([&](const std::string& line) { rules.push_back(line); });
    ASSERT_TRUE(Load("2.0", {{{"TIPO_OGGETTO", "3"}, {"MEMO", "% header\n\nOB 7 3\r\n %x\nEND"}},
                             {{"TIPO_OGGETTO", "3"}, {"MEMO", "second"}}}));
    // Only the first rule record is delivered, without "second". A '%' starts a comment only as
    // the first character, so " %x" stays, and the '\r' before a line end is dropped.
    EXPECT_EQ(rules, (std::vector<std::string>{"OB 7 3", " %x", "END"}));
}

TEST_F(Descriptor, TheProcessorIsTheFirstProcessorRecord) {
    ASSERT_TRUE(Load("2.0", {{{"TIPO_OGGETTO", "15"}, {"NOME_OGGETTO", " H83644 "}},
                             {{"TIPO_OGGETTO", "15"}, {"NOME_OGGETTO", "NOMP"}}}));
    EXPECT_EQ(device_.Processor(), "H83644");
}

// One way in which a descriptor can be of the wrong kind. An empty key leaves the document's keys
// as FillDescriptor set them, so that only the document name differs. `what` becomes part of the
// test's name, which GoogleTest limits to letters, digits and underscores and requires to be
// unique.
struct IdentityCase {
    const char* what;
    std::string docName;
    std::string key;
    std::string value;
    const char* message;
};

class DescriptorIdentity : public Descriptor, public testing::WithParamInterface<IdentityCase> {};

TEST_P(DescriptorIdentity, OfAnotherKindOfFileIsRefused) {
    const auto& c = GetParam();
    AppCfg doc;
    FillDescriptor(doc, "3.0", {Block("8", "0", "1")});
    if (!c.key.empty())
        doc.SetKey(c.key, c.value);
    doc.Save(path_, c.docName, true);
    EXPECT_EQ(Raised<EZirIzi>([&] { device_.LoadDevice(path_); }), c.message);
}

// The identity is compared exactly: a change of case, a trailing blank or "3" in place of "3.0" is
// enough for a refusal.
INSTANTIATE_TEST_SUITE_P(
    Checks, DescriptorIdentity,
    testing::Values(
        IdentityCase{"documentName", "CONSOLE_DEVICE", "", "", "No Device File"},
        IdentityCase{"company", kDocumentName, "COMPANY", "Ostrel Prax", "No OPRX File"},
        IdentityCase{"application", kDocumentName, "APPLICATION", "ZIRIZI ", "No ZirIzi File"},
        IdentityCase{"version", kDocumentName, "VERSION", "3", "Bad Version"},
        IdentityCase{"versionFour", kDocumentName, "VERSION", "4.0", "Bad Version"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(Descriptor, WithoutTheDevTableOrAKeyItIsRefused) {
    // The three identity keys are right here, so the missing DEV table alone causes the refusal.
    AppCfg doc;
    doc.SetKey("COMPANY", "OSTREL PRAX");
    doc.SetKey("APPLICATION", "ZIRIZI");
    doc.SetKey("VERSION", "2.0");
    doc.AddTable("OTHER");
    doc.AddField("OTHER", "A");
    doc.Save(path_, kDocumentName, true);
    EXPECT_EQ(Raised<EZirIzi>([&] { device_.LoadDevice(path_); }), "DEV Not Found");

    // APPLICATION and VERSION are both absent, and the error names the one that is looked up
    // first.
    AppCfg keyless;
    keyless.SetKey("COMPANY", "OSTREL PRAX");
    keyless.Save(path_, kDocumentName, true);
    EXPECT_EQ(Raised<Exception>([&] { device_.LoadDevice(path_); }), "Key Not Found: APPLICATION");
}

TEST_F(Descriptor, NoBlocksOrABadNumberRaise) {
    EXPECT_EQ(Raised<EZirIzi>([&] { Load("3.0", {Block("8", "0", "0")}); }), "numblocks");
    // A negative count gets the same answer as zero and is not taken for a huge unsigned one.
    EXPECT_EQ(Raised<EZirIzi>([&] { Load("3.0", {Block("8", "0", "-2")}); }), "numblocks");
    // A trailing blank makes an integer invalid, although a leading one is accepted in a record's
    // type.
    EXPECT_EQ(Raised<EConvertError>([&] { Load("2.0", {Block("8 ", "0", "1")}); }),
              "'8 ' is not a valid integer value");
}

TEST_F(Descriptor, AnItemThatFailsKeepsTheElementsBeforeIt) {
    EXPECT_EQ(Raised<EElement>([&] {
                  Load("2.0", {Block("64", "0", "1"), VariableRow("A", "0"),
                               TableRow("SHORT", "1", "0"), VariableRow("B", "0")});
              }),
              "Table X points");
    // The list keeps a slot for each of the three items. Those from the failing item on are null,
    // so code that walks the elements after a failed load has to test each one.
    ASSERT_EQ(device_.ElementCount(), 3u);
    EXPECT_EQ(device_.Elements()[0]->Name(), "A");
    EXPECT_EQ(device_.Elements()[1], nullptr);
    EXPECT_EQ(device_.Elements()[2], nullptr);
}

TEST_F(Descriptor, NoDeviceEmptiesTheCalibrationButKeepsTheBlocks) {
    // Two blocks are loaded first, so that the count and addresses checked below can only come
    // from this load.
    ASSERT_TRUE(Load("3.0", {Block("64", "4096", "2"), VariableRow("A", "0")}));
    // "NO_DEVICE" is a name LoadDevice knows and not a path; it returns true with the block size
    // and the elements cleared.
    ASSERT_TRUE(device_.LoadDevice("NO_DEVICE"));
    EXPECT_EQ(device_.BlockSize(), 0u);
    EXPECT_EQ(device_.ElementCount(), 0u);
    EXPECT_EQ(device_.BlockCount(), 2u);
    EXPECT_EQ(Addresses(), (std::vector<unsigned>{4096, 0}));
}

TEST_F(Descriptor, AFileBeyondTheReadersLimitRaisesTheLoadErrorUnread) {
    static_assert(CalibrationDevice::kMaxFileSize == 8u << 20);
    for (const std::uintmax_t size :
         {std::uintmax_t{CalibrationDevice::kMaxFileSize} + 1, std::uintmax_t{8} << 30}) {
        SCOPED_TRACE(size);
        WriteWholeFile(path_, "<?xml");
        std::filesystem::resize_file(path_, size);
        largest_allocation::Reset();
        EXPECT_EQ(Raised<EAppCfg>([&] { device_.LoadDevice(path_); }),
                  "Load " + path_ + "\ntoo big: " + std::to_string(size) + " bytes; at most " +
                      std::to_string(CalibrationDevice::kMaxFileSize));
        EXPECT_LT(largest_allocation::Bytes(), std::size_t{64} << 10);
    }
}

TEST_F(Descriptor, AFileThatIsNoDocumentRaisesTheDocumentsError) {
    WriteWholeFile(path_, "not a document");
    // Raised gives "(none)" when nothing is thrown, so these lines require an EAppCfg but leave
    // its text open.
    EXPECT_NE(Raised<EAppCfg>([&] { device_.LoadDevice(path_); }), "(none)");
    EXPECT_NE(Raised<EAppCfg>([&] { device_.LoadDevice(folder_ / "missing.DGN"); }), "(none)");
}

// Sizes and dimensions beyond the calibration memory: refused before anything of their size is
// allocated, with the answer the descriptor's other faults of the kind get.
TEST_F(Descriptor, BlocksAndItemsBeyondTheCalibrationMemoryAreRefusedUnallocated) {
    constexpr unsigned kMemory = CalibrationDevice::kMaxCalibrationBytes;
    static_assert(kMemory == 128 * 1024);
    const std::string memory = std::to_string(kMemory);
    const std::string past = std::to_string(kMemory + 1);
    // Loads is a return of true, False a return of false without an exception, and NumBlocks an
    // EZirIzi with the text "numblocks".
    enum class Outcome { Loads, False, NumBlocks };
    // The limit applies to the blocks together: 512 * 256 is 131072, the whole memory, and 513 *
    // 256 is 131328, past it. Empty blocks add no bytes, so their number is itself limited to
    // 131072.
    const struct {
        const char* what;
        std::string version;
        std::vector<Row> rows;
        Outcome outcome;
        // Checked after a refused block count too, since the size is already set by then; a block
        // size that is itself refused leaves 0.
        unsigned blockSize; // after the load
        // Not compared for NumBlocks, where the cases merely fill in 0.
        unsigned blockCount;
        // Counts the slots that hold an element. An item too large for the memory stops the
        // building, so the variable after the huge map is not built, while items that only
        // overflow the block are: T and M before HUGE give 2.
        unsigned builtElements;
    } cases[] = {
        {"a block of the whole memory",
         "2.0",
         {Block(memory, "0", "1")},
         Outcome::Loads,
         kMemory,
         1,
         0},
        {"a block a byte larger", "2.0", {Block(past, "0", "1")}, Outcome::False, 0, 1, 0},
        {"a block of size -1", "2.0", {Block("-1", "0", "1")}, Outcome::False, 0, 1, 0},
        {"a block of the largest size",
         "2.0",
         {Block("2147483647", "0", "1")},
         Outcome::False,
         0,
         1,
         0},
        {"512 blocks of 256 bytes", "3.0", {Block("256", "0", "512")}, Outcome::Loads, 256, 512, 0},
        {"513 blocks of 256 bytes",
         "3.0",
         {Block("256", "0", "513")},
         Outcome::NumBlocks,
         256,
         0,
         0},
        {"as many empty blocks as the memory has bytes",
         "3.0",
         {Block("0", "0", memory)},
         Outcome::Loads,
         0,
         kMemory,
         0},
        {"one empty block more", "3.0", {Block("0", "0", past)}, Outcome::NumBlocks, 0, 0, 0},
        {"the largest block count",
         "3.0",
         {Block("64", "0", "2147483647")},
         Outcome::NumBlocks,
         64,
         0,
         0},
        {"a table of the whole block",
         "2.0",
         {Block(memory, "0", "1"), TableRow("T", memory, "0")},
         Outcome::Loads,
         kMemory,
         1,
         1},
        {"a table of long words of the whole block",
         "2.0",
         {Block(memory, "0", "1"), TableRow("T", std::to_string(kMemory / 4), "2")},
         Outcome::Loads,
         kMemory,
         1,
         1},
        {"a table a point longer",
         "2.0",
         {Block(memory, "0", "1"), TableRow("T", past, "0")},
         Outcome::False,
         kMemory,
         1,
         0},
        {"a table of the largest count",
         "2.0",
         {Block("64", "0", "1"), VariableRow("A", "0"), TableRow("T", "2147483647", "2")},
         Outcome::False,
         64,
         1,
         1},
        {"a map of the largest Y count",
         "3.0",
         {Block("64", "0", "2"), MapRow("M", "2", "2147483647", "0"), VariableRow("A", "0")},
         Outcome::False,
         64,
         2,
         0},
        // 65536 x 65536 one-byte points is 2^32 bytes: no wrap round to a size that fits.
        {"a map whose size wraps at 32 bits",
         "2.0",
         {Block("64", "0", "1"), MapRow("M", "65536", "65536", "0")},
         Outcome::False,
         64,
         1,
         0},
        {"items past the memory after some that overflow the block",
         "2.0",
         {Block("16", "0", "1"), TableRow("T", "100", "0"), MapRow("M", "8", "8", "1"),
          TableRow("HUGE", memory, "0")},
         Outcome::False,
         16,
         1,
         2},
    };
    // All cases share one device and one path, so each load must also replace what the case before
    // it left.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AppCfg doc;
        FillDescriptor(doc, c.version, c.rows);
        doc.Save(path_, kDocumentName, true);
        // The largest allocation permitted below is 131072 * 8 bytes, 1 MiB, and writing the
        // descriptor must not count towards it.
        largest_allocation::Reset();
        const std::string raised = Raised<EZirIzi>([&] {
            const bool loaded = device_.LoadDevice(path_);
            // Not reached when the load raises; the comparison of `raised` covers that outcome.
            EXPECT_EQ(loaded, c.outcome == Outcome::Loads);
        });
        EXPECT_EQ(raised, c.outcome == Outcome::NumBlocks ? "numblocks" : "(none)");
        // The breakpoints of the whole memory in doubles, the block address list of its
        // bytes: nothing larger.
        EXPECT_LE(largest_allocation::Bytes(), std::size_t{kMemory} * sizeof(double));
        EXPECT_EQ(device_.BlockSize(), c.blockSize);
        if (c.outcome != Outcome::NumBlocks) {
            EXPECT_EQ(device_.BlockCount(), c.blockCount);
            EXPECT_EQ(device_.BlockAddresses().Count(), c.blockCount);
        }
        unsigned built = 0;
        for (const auto& e : device_.Elements())
            built += e != nullptr;
        EXPECT_EQ(built, c.builtElements);
    }
}

} // namespace
