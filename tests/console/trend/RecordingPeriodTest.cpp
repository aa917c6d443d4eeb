// The viewer's time axis from the recording itself: recordings made by the data logger's own
// code, fed frames at a known rate, copied the ways people copy files, read back.

#include "console/live/DataLogger.h"
#include "console/live/PacchettoCons.h"
#include "console/trend/Recording.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using namespace console;

namespace {

namespace fs = std::filesystem;
using Clock = DataLogger::Clock;

PacchettoCons OneQuantity() {
    return PacchettoCons({0}, {0}, {"A"}, {0}, {255}, {1}, {1});
}

struct Made {
    std::string tut, med, index;
};

// `seconds` of frames every `period` seconds, the averaging tick moving every 100 ms.
Made Record(const std::string& start, double seconds, double period) {
    PacchettoCons packet = OneQuantity();
    DataLogger logger(start);
    const Clock::time_point t0 = Clock::now();
    const auto at = [&](long i) {
        return t0 + std::chrono::duration_cast<Clock::duration>(
                        std::chrono::duration<double>(static_cast<double>(i) * period));
    };
    const auto tick = [&](long i) {
        return static_cast<std::uint32_t>(std::floor(static_cast<double>(i) * period / 0.1 + 1e-9));
    };
    EXPECT_TRUE(logger.Start(packet, tick(0), at(0)));
    const long frames = std::lround(seconds / period) + 1;
    for (long i = 1; i < frames; ++i) {
        packet.QuantityAt(0)->SetRaw(static_cast<double>(i % 200));
        EXPECT_TRUE(logger.Add(packet, tick(i), at(i)));
    }
    logger.Stop();
    return {logger.TutPath(), logger.MedPath(), logger.IndexPath()};
}

int Run(const std::string& command) {
    return std::system(command.c_str());
}

// Copied with cp (no -p), under another name, and the copies' times set years off.
std::string CopyWithoutTimes(const Made& made, const std::string& folder, const std::string& as,
                             bool withIndex, bool withMed) {
    const std::string stem = folder + "/" + as;
    EXPECT_EQ(Run("cp '" + made.tut + "' '" + stem + ".tut'"), 0);
    if (withMed) {
        EXPECT_EQ(Run("cp '" + made.med + "' '" + stem + ".med'"), 0);
    }
    if (withIndex) {
        EXPECT_EQ(Run("cp '" + made.index + "' '" + stem + ".idx'"), 0);
    }
    EXPECT_EQ(Run("touch -d '2001-02-03 04:05:06' '" + stem + "'.*"), 0);
    return stem + ".tut";
}

TEST(RecordingPeriod, FromTheIndexWithinTwoPercentWhateverTheFilesTimes) {
    const struct {
        double seconds;
        double period;
    } table[] = {{3, 0.020}, {3, 1.0 / 240}, {4.5, 0.050}, {10, 0.0125}, {60, 0.020}, {30, 0.1}};
    for (const auto& row : table) {
        SCOPED_TRACE(std::to_string(row.seconds) + " s every " + std::to_string(row.period));
        TempFolder start;
        TempFolder copies;
        const Made made = Record(start.Path(), row.seconds, row.period);
        for (const std::string& tut :
             {made.tut, CopyWithoutTimes(made, copies.Path(), "trip", true, true)}) {
            const Recording r = Recording::Read(tut);
            ASSERT_TRUE(r.Period());
            EXPECT_EQ(r.TimedBy(), Recording::Timing::Index);
            EXPECT_NEAR(*r.Period(), row.period, row.period * 0.02);
            EXPECT_NEAR(r.Time(r.Rows() - 1), row.seconds, row.seconds * 0.02);
        }
        // Without the index the .med tells the span to within one of its periods.
        const Recording med =
            Recording::Read(CopyWithoutTimes(made, copies.Path(), "no-index", false, true));
        ASSERT_TRUE(med.Period());
        EXPECT_EQ(med.TimedBy(), Recording::Timing::Averages);
        EXPECT_NEAR(med.Time(med.Rows() - 1), row.seconds, 0.1);
        // With neither the axis counts frames: no period is made up.
        const Recording alone =
            Recording::Read(CopyWithoutTimes(made, copies.Path(), "alone", false, false));
        EXPECT_FALSE(alone.Period());
        EXPECT_EQ(alone.TimedBy(), Recording::Timing::Frames);
        EXPECT_EQ(alone.Time(7), 7);
        // The .med itself keeps its averaging period.
        EXPECT_EQ(Recording::Read(made.med).Period(), 0.1);
    }
}

TEST(RecordingPeriod, AnIndexThatDoesNotFitItsRecordingIsNotBelieved) {
    const struct {
        const char* index;
        std::size_t rows;
        bool known;
    } table[] = {
        {"frames\t101\r\nspan_us\t2000000\r\n", 101, true},
        // Brought up to date a period before a kill: fewer frames than lines is fine.
        {"frames\t90\r\nspan_us\t1780000\r\n", 101, true},
        {"frames\t500\r\nspan_us\t2000000\r\n", 101, false},
        {"frames\t1\r\nspan_us\t0\r\n", 1, false},
        {"frames\t101\r\nspan_us\t0\r\n", 101, false},
        {"frames\t101\r\n", 101, false},
        {"frames\t10x\r\nspan_us\t2000000\r\n", 101, false},
        {"", 101, false},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.index);
        const auto period = Recording::IndexPeriod(row.index, row.rows);
        EXPECT_EQ(period.has_value(), row.known);
        if (period && row.known) {
            EXPECT_DOUBLE_EQ(*period, 0.02);
        }
    }
}

// What the logger's own code writes reads back as the very doubles its texts read as (the
// separator taken as the point): quantities of several scales and decimals, the .tut and the
// .med of averages beside it.
TEST(RecordingPeriod, TheLoggersValuesReadBackAsTheirTexts) {
    TempFolder start;
    PacchettoCons packet({0, 0, 0, 0}, {0, 0, 0, 0}, {"A", "B [bar]", "C", "D [rpm]"},
                         {0, -500, 0, -30000}, {255, 500, 6.5, 30000}, {1, 2, 3, 4}, {0, 2, 3, 1});
    DataLogger logger(start.Path());
    const Clock::time_point t0 = Clock::now();
    ASSERT_TRUE(logger.Start(packet, 0, t0));
    for (long i = 1; i < 3000; ++i) {
        for (int q = 0; q < 4; ++q)
            packet.QuantityAt(q)->SetRaw(static_cast<double>((i * (q + 3)) % 256));
        ASSERT_TRUE(logger.Add(packet, static_cast<std::uint32_t>(i / 5),
                               t0 + std::chrono::milliseconds(20 * i)));
    }
    logger.Stop();
    for (const std::string& file : {logger.TutPath(), logger.MedPath()}) {
        SCOPED_TRACE(file);
        const Recording recording = Recording::Read(file);
        std::ifstream in(file, std::ios::binary);
        std::string line;
        std::getline(in, line);
        std::size_t row = 0;
        for (; std::getline(in, line); ++row) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            std::replace(line.begin(), line.end(), ',', '.');
            std::stringstream fields(line);
            int column = 0;
            for (std::string field; std::getline(fields, field, '\t'); ++column) {
                double expected = 0;
                std::from_chars(field.data(), field.data() + field.size(), expected);
                ASSERT_LT(row, recording.Rows());
                EXPECT_EQ(std::bit_cast<std::uint64_t>(recording.Value(column, row)),
                          std::bit_cast<std::uint64_t>(expected))
                    << field << " at " << row << ", " << column;
            }
            EXPECT_EQ(column, recording.Columns());
        }
        EXPECT_EQ(row, recording.Rows());
        EXPECT_GT(row, 500u);
    }
}

} // namespace
