// A recording's values kept as compact columns: each reads back as the very double its text
// reads as, however the file is cut into pieces, and the extremes of any range are those a walk
// over every row finds.

#include "console/trend/Recording.h"
#include "console/trend/RecordingColumn.h"
#include "console/trend/RecordingError.h"
#include "platform/Convert.h"
#include "platform/FormatSettings.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using namespace console;

namespace {

// The number as std::from_chars reads its text, either separator taken as the point.
double FromChars(std::string text) {
    text.erase(0, text.find_first_not_of(' '));
    text.erase(text.find_last_not_of(' ') + 1);
    std::replace(text.begin(), text.end(), ',', '.');
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    EXPECT_TRUE(error == std::errc() && end == text.data() + text.size()) << text;
    return value;
}

// The same double, bit for bit: -0 is not 0.
void ExpectSame(double got, double expected, const std::string& text) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(expected))
        << text << ": " << got << " against " << expected;
}

void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A table of fields, one column each, a row each, as a .tut.
std::string Table(const std::vector<std::vector<std::string>>& columns) {
    std::string bytes;
    for (std::size_t c = 0; c < columns.size(); ++c)
        bytes += "q" + std::to_string(c) + "\t";
    bytes += "\r\n";
    std::size_t rows = 0;
    for (const auto& column : columns)
        rows = std::max(rows, column.size());
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (c > 0)
                bytes += '\t';
            bytes += columns[c][r % columns[c].size()];
        }
        bytes += "\r\n";
    }
    return bytes;
}

} // namespace

// Every form a field may take, each column of its own so that one's width does not decide
// another's: at and past the 16- and 32-bit codes, at and past the exact whole numbers of a
// double, decimals that grow within a column, exponents, blanks, -0.
TEST(RecordingColumns, EveryValueReadsAsItsText) {
    struct Case {
        std::vector<std::string> fields;
        RecordingColumn::Width width;
    };
    const std::vector<Case> cases = {
        {{"0", "1", "-1", "32767", "-32768", "12", "  7  "}, RecordingColumn::Width::Short},
        {{"0,1", "0.2", "0,3", "-327,68", "327.67", "1.", "-.5"}, RecordingColumn::Width::Short},
        {{"-0", "-0,00", "0,00", "-0.5", "0", "-0"}, RecordingColumn::Width::Short},
        {{"1", "32768", "-32769", "8388607", "-8388608"}, RecordingColumn::Width::Medium},
        {{"1", "40000", "8388608", "-7"}, RecordingColumn::Width::Long},
        {{"1", "32768", "-32769", "2147483647", "-2147483648"}, RecordingColumn::Width::Long},
        {{"40000", "0,5", "-838,86"}, RecordingColumn::Width::Medium},
        {{"4000000", "0,5"}, RecordingColumn::Width::Long},
        {{"1,5", "1,25", "1,125", "-3276,8", "0.0001", "99999.9999"}, RecordingColumn::Width::Long},
        {{"1", "2147483648"}, RecordingColumn::Width::Real},
        {{"2000000000", "0,5"}, RecordingColumn::Width::Real},
        {{"1.5", "1e5", "2,5"}, RecordingColumn::Width::Real},
        {{"0.1", "1.5E-3", "-2e-7"}, RecordingColumn::Width::Real},
        {{"9007199254740993", "1.000000000000000001", "123456789012345678"},
         RecordingColumn::Width::Real},
        {{"0,000000001", "-0,000000001", "0.3", "0,7"}, RecordingColumn::Width::Long},
        {{"-0,00", "1e1", "-0"}, RecordingColumn::Width::Real},
    };
    std::vector<std::vector<std::string>> columns;
    for (const Case& c : cases)
        columns.push_back(c.fields);
    const Recording recording = Recording::Parse(Table(columns), Recording::Kind::PerFrame);
    std::size_t rows = 0;
    for (const Case& c : cases)
        rows = std::max(rows, c.fields.size());
    ASSERT_EQ(recording.Rows(), rows);
    for (std::size_t c = 0; c < cases.size(); ++c) {
        const auto& fields = cases[c].fields;
        SCOPED_TRACE(fields[0] + ", " + fields[1]);
        EXPECT_EQ(recording.Column(static_cast<int>(c)).Kind(), cases[c].width);
        for (std::size_t r = 0; r < rows; ++r) {
            const std::string& text = fields[r % fields.size()];
            ExpectSame(recording.Value(static_cast<int>(c), r), FromChars(text), text);
        }
    }
    // The decimals, as before: the most written, -1 once an exponent came.
    EXPECT_EQ(recording.Decimals(1), 2);
    EXPECT_EQ(recording.Decimals(8), 4);
    EXPECT_EQ(recording.Decimals(11), -1);
    EXPECT_EQ(recording.Decimals(14), 9);
}

// Values as the data logger writes them (fixed decimals, its own formatting), a file long
// enough that lines cross the pieces it is read in: read from the file and parsed whole, each
// value is its text's double.
TEST(RecordingColumns, ALongFileReadInPiecesAsItsText) {
    platform::Formats().decimalSeparator = ',';
    std::mt19937 random(7);
    const int decimals[] = {0, 1, 2, 3, 2, 6, 3};
    const double scale[] = {16000, 3000, 300, 1.5, 40000, 0.01, 1e6};
    std::vector<std::vector<std::string>> columns(7);
    for (int r = 0; r < 60000; ++r)
        for (std::size_t c = 0; c < columns.size(); ++c) {
            std::string text;
            const double v = std::uniform_real_distribution<double>(-1, 1)(random) * scale[c];
            platform::AppendFixed(text, v, 10, decimals[c]);
            columns[c].push_back(text);
        }
    platform::Formats().decimalSeparator = '.';
    const std::string bytes = Table(columns);
    ASSERT_GT(bytes.size(), 2 * Recording::kPiece);
    TempFolder folder;
    WriteAll(folder / "long.tut", bytes);
    const Recording read = Recording::Read(folder / "long.tut");
    const Recording parsed = Recording::Parse(bytes, Recording::Kind::PerFrame);
    ASSERT_EQ(read.Rows(), columns[0].size());
    ASSERT_EQ(parsed.Rows(), columns[0].size());
    EXPECT_EQ(read.Column(0).Kind(), RecordingColumn::Width::Short);
    EXPECT_EQ(read.Column(4).Kind(), RecordingColumn::Width::Medium);
    EXPECT_EQ(read.Column(6).Kind(), RecordingColumn::Width::Long);
    for (std::size_t c = 0; c < columns.size(); ++c) {
        EXPECT_EQ(read.Decimals(static_cast<int>(c)), decimals[c]);
        for (std::size_t r = 0; r < read.Rows(); ++r) {
            const double expected = FromChars(columns[c][r]);
            ExpectSame(read.Value(static_cast<int>(c), r), expected, columns[c][r]);
            ExpectSame(parsed.Value(static_cast<int>(c), r), expected, columns[c][r]);
        }
    }
}

// The first row of the lowest and of the highest value of a range, as a walk over its rows
// finds them (ties to the earliest), at the edges of the buckets and their groups, in columns
// of each width.
TEST(RecordingColumns, ExtremesOfAnyRangeAsAWalkFindsThem) {
    std::mt19937 random(11);
    const std::size_t rows = 70000;
    std::vector<std::vector<std::string>> columns(4);
    for (std::size_t r = 0; r < rows; ++r) {
        // Few distinct values, so that ties are everywhere.
        const int v = std::uniform_int_distribution<int>(-20, 20)(random);
        columns[0].push_back(std::to_string(v));
        columns[1].push_back(std::to_string(v * 10000));
        columns[2].push_back(std::to_string(v) + "e2");
        columns[3].push_back(std::to_string(v * 1000000));
    }
    const Recording recording = Recording::Parse(Table(columns), Recording::Kind::PerFrame);
    ASSERT_EQ(recording.Rows(), rows);
    EXPECT_EQ(recording.Column(0).Kind(), RecordingColumn::Width::Short);
    EXPECT_EQ(recording.Column(1).Kind(), RecordingColumn::Width::Medium);
    EXPECT_EQ(recording.Column(2).Kind(), RecordingColumn::Width::Real);
    EXPECT_EQ(recording.Column(3).Kind(), RecordingColumn::Width::Long);
    std::vector<std::pair<std::size_t, std::size_t>> ranges = {
        {0, rows},     {0, 1},           {5, 6},      {63, 65},     {64, 128},
        {1, 512},      {511, 513},       {512, 4096}, {4095, 4097}, {100, 40000},
        {32767, rows}, {rows - 1, rows}, {7, 7},      {rows, rows}, {30000, 29000}};
    for (int k = 0; k < 200; ++k) {
        std::size_t a = std::uniform_int_distribution<std::size_t>(0, rows)(random);
        std::size_t b = std::uniform_int_distribution<std::size_t>(0, rows)(random);
        ranges.emplace_back(std::min(a, b), std::max(a, b));
    }
    for (int c = 0; c < 4; ++c)
        for (const auto& [first, last] : ranges) {
            std::size_t low = last, high = last;
            for (std::size_t r = first; r < last; ++r) {
                if (low == last || recording.Value(c, r) < recording.Value(c, low))
                    low = r;
                if (high == last || recording.Value(c, r) > recording.Value(c, high))
                    high = r;
            }
            if (first >= last)
                low = high = std::min(first, last);
            EXPECT_EQ(recording.Extremes(c, first, last), std::make_pair(low, high))
                << c << ": " << first << ".." << last;
        }
}

// A line longer than any a device file can make is refused with its number, however the pieces
// cut it, before it costs its length.
TEST(RecordingColumns, ALineBeyondTheLongestRefused) {
    TempFolder folder;
    std::string bytes = "a\tb\r\n1\t2\r\n1" + std::string(Recording::kLongestLine, ' ') + "\t2\r\n";
    WriteAll(folder / "long.tut", bytes);
    for (const bool fromFile : {true, false}) {
        try {
            fromFile ? Recording::Read(folder / "long.tut")
                     : Recording::Parse(bytes, Recording::Kind::PerFrame);
            ADD_FAILURE() << "read";
        } catch (const RecordingError& error) {
            EXPECT_EQ(error.What(), RecordingError::Cause::TooBig);
            EXPECT_EQ(error.Line(), 3u);
        }
    }
    // At the longest, it is read.
    bytes = "a\tb\r\n1" + std::string(Recording::kLongestLine - 4, ' ') + "\t2\r\n";
    WriteAll(folder / "long.tut", bytes);
    EXPECT_EQ(Recording::Read(folder / "long.tut").Rows(), 1u);
}
