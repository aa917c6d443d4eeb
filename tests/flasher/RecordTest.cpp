/*
 * Checks how one S-record line is split into kind, count, address, data and checksum, and how a
 * parsed record is copied. Parsing never refuses a line by throwing: unknown types and impossible
 * counts become kind 3, and the checksum is stored without being tested. Fields are taken by
 * position and read leniently, so a damaged line still yields values. What does throw is asking
 * for a data byte outside the record.
 */
#include "flasher/EFlashImage.h"
#include "flasher/RecordArricchito.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace flasher;
using namespace platform;

namespace {

// Goes through Data(i), which checks its index, so a DataLength() larger than the stored data
// would end the test with an exception.
std::vector<std::uint8_t> DataOf(const RecordArricchito& r) {
    std::vector<std::uint8_t> out;
    for (int i = 0; i < r.DataLength(); ++i) {
        out.push_back(r.Data(i));
    }
    return out;
}

struct LineCase {
    const char* what;
    std::string line;
    // 0 for a header, 1 for data of type S1, S2 or S3, 2 for the end records S7, S8 and S9, and 3
    // for everything else, rejected data lines included.
    std::uint8_t kind;
    // Kept as read even when the line is rejected: S1020000FD has kind 3 but still count 2.
    std::uint8_t count;
    // Stays 0 unless the kind is 1, and so does the checksum.
    std::uint32_t address;
    std::vector<std::uint8_t> data;
    std::uint8_t checksum;
};

TEST(Record, ParsesEachLineIntoItsFields) {
    // Data length is the count less the address bytes and the checksum: 0x08 - 3 - 1 = 4 for the
    // S2 line, 0x0D - 4 - 1 = 8 for the S3 line. In the line with a blank before the type, the
    // characters 10 stand where the count belongs, hence 0x10. The literal with 0x17 is split
    // because a hex escape would swallow the digits after it.
    const std::vector<LineCase> cases = {
        {"S1, 16 bytes at 0",
         "S1130000285F245F2212226A000424290008237C2A",
         1,
         0x13,
         0x0000,
         {0x28, 0x5F, 0x24, 0x5F, 0x22, 0x12, 0x22, 0x6A, 0x00, 0x04, 0x24, 0x29, 0x00, 0x08, 0x23,
          0x7C},
         0x2A},
        {"S2, 24-bit address",
         "S208FFF400516E8BA8E5",
         1,
         0x08,
         0xFFF400,
         {0x51, 0x6E, 0x8B, 0xA8},
         0xE5},
        {"S3, 32-bit address",
         "S30DFFFFF00808090A0B0C0D0E0FA0",
         1,
         0x0D,
         0xFFFFF008,
         {0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F},
         0xA0},
        {"S1 with no data bytes", "S1030010EC", 1, 0x03, 0x0010, {}, 0xEC},
        {"checksum kept as read, not tested", "S1040000AB00", 1, 0x04, 0x0000, {0xAB}, 0x00},
        {"header: no address or data", "S00F000068656C6C6F202020202000003C", 0, 0x0F, 0, {}, 0},
        {"S9 end", "S9030400F8", 2, 0x03, 0, {}, 0},
        {"S8 end", "S804FFF40008", 2, 0x04, 0, {}, 0},
        {"S7 end", "S705FFFFF0000C", 2, 0x05, 0, {}, 0},
        {"S5 count record", "S5030004F8", 3, 0x03, 0, {}, 0},
        {"lower-case type", "s1130000285F245F2212226A000424290008237C2A", 3, 0x13, 0, {}, 0},
        {"empty line", "", 3, 0, 0, {}, 0},
        {"blank before the type", " S1050000AB4F", 3, 0x10, 0, {}, 0},
        // Fields read as the digits they begin with; missing characters read as 0.
        {"line shorter than its count",
         "S10700100102",
         1,
         0x07,
         0x0010,
         {0x01, 0x02, 0x00, 0x00},
         0x00},
        {"lower-case hex digits read as upper-case",
         "S1061a2bab0cfe4f",
         1,
         0x06,
         0x1A2B,
         {0xAB, 0x0C, 0xFE},
         0x4F},
        {"digits up to the first other character", "S10400001g4F", 1, 0x04, 0x0000, {0x01}, 0x4F},
        {"blanks and 0x17 before a field",
         "S1 4 \x17"
         "10AB4F",
         1,
         0x04,
         0x0010,
         {0xAB},
         0x4F},
        {"line break characters before a field", "S1\r4\n010AB4F", 1, 0x04, 0x0010, {0xAB}, 0x4F},
        // A count too small for the address leaves nothing to program: the line is rejected.
        {"S1 count below address + 1", "S1020000FD", 3, 0x02, 0, {}, 0},
        {"S2 count below address + 1", "S203FFF40009", 3, 0x03, 0, {}, 0},
        {"S3 count below address + 1", "S304FFFFF00D", 3, 0x04, 0, {}, 0},
        {"S1 without a count", "S1", 3, 0x00, 0, {}, 0},
    };
    for (const LineCase& c : cases) {
        // Names the case in the output of any check that fails below.
        SCOPED_TRACE(c.what);
        const RecordArricchito r(c.line);
        EXPECT_EQ(r.Kind(), c.kind);
        EXPECT_EQ(r.Count(), c.count);
        EXPECT_EQ(r.Address(), c.address);
        EXPECT_EQ(DataOf(r), c.data);
        EXPECT_EQ(r.Checksum(), c.checksum);
    }
}

TEST(Record, LongestS1LineHoldsItsFullDataLength) {
    // Count 0xFF: 252 data bytes, the most a line can carry, all present in the length byte.
    std::string line = "S1FF1234";
    // 0xFF = 255 counted bytes, less 2 for the address and 1 for the checksum, leaves 252. That is
    // above 127, so a signed byte could not hold the length.
    for (int i = 0; i < 252; ++i) {
        line += "5A";
    }
    line += "C3";
    const RecordArricchito r(line);
    ASSERT_EQ(r.DataLength(), 252);
    EXPECT_EQ(r.Address(), 0x1234u);
    EXPECT_EQ(r.Data(0), 0x5A);
    EXPECT_EQ(r.Data(251), 0x5A);
    EXPECT_EQ(r.Checksum(), 0xC3);
}

TEST(Record, DataIndexOutsideTheRecordIsRefused) {
    const RecordArricchito r("S1060000AABBCCC2");
    ASSERT_EQ(r.DataLength(), 3);
    EXPECT_EQ(r.Data(2), 0xCC);
    // Three bytes give the indexes 0 to 2, so 3 is the first one past the end and -1 the last one
    // before the start.
    EXPECT_THROW(r.Data(3), EFlashImage);
    EXPECT_THROW(r.Data(-1), EFlashImage);
    // An end record carries no data, so even index 0 is refused.
    EXPECT_THROW(RecordArricchito("S9030000FC").Data(0), EFlashImage);
}

TEST(Record, CopyFromTakesEveryFieldAndOwnsItsData) {
    // Starts as a data record with 8 bytes at a 32-bit address, so leftovers would show after the
    // shorter record is copied over it.
    RecordArricchito copy("S30DFFFFF00808090A0B0C0D0E0FA0");
    {
        // The source is destroyed at the end of this block, before the checks, so the copy has to
        // hold the bytes itself. It is a plain Record, the type CopyFrom accepts.
        const Record source("S1060123AABBCCDD");
        copy.CopyFrom(source);
    }
    EXPECT_EQ(copy.Kind(), Record::KindData);
    EXPECT_EQ(copy.Count(), 0x06);
    EXPECT_EQ(copy.Address(), 0x0123u);
    EXPECT_EQ(DataOf(copy), (std::vector<std::uint8_t>{0xAA, 0xBB, 0xCC}));
    EXPECT_EQ(copy.Checksum(), 0xDD);

    // Copying a header over a data record leaves no stale address or data behind.
    copy.CopyFrom(Record("S00600004844521B"));
    EXPECT_EQ(copy.Kind(), Record::KindHeader);
    EXPECT_EQ(copy.Address(), 0u);
    EXPECT_EQ(copy.DataLength(), 0);
}

} // namespace
