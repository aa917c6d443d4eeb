#include "console/trend/CursorReadout.h"
#include "console/trend/Decimator.h"
#include "console/trend/LiveDecimation.h"
#include "console/trend/NameAndUnit.h"
#include "console/trend/Recording.h"
#include "console/trend/RecordingError.h"
#include "console/trend/TrendBuffer.h"
#include "console/trend/TrendChoice.h"
#include "console/trend/TrendRange.h"
#include "console/trend/TrendSpan.h"
#include "platform/FormatSettings.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

using namespace console;
using namespace platform;

namespace {

// Binary mode keeps "\r\n" as written, and the streambuf iterator takes white space too, so the
// comparisons see the exact bytes. A file that cannot be opened gives an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The temporary stream is closed at the end of the statement, so the bytes are on file before the
// next statement reads them. Earlier contents are replaced.
void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace

// Brackets give a unit when they end the text, trailing spaces aside, hold something and have a
// name before them. "Map [a] [mbar]" is therefore split at its last pair, and "[V]" stays a name
// whole.
TEST(NameAndUnit, UnitFromTrailingBrackets) {
    // The degree sign's bytes stand in a literal apart from the "C": a hex escape takes in all hex
    // digits that follow, and C is one.
    const struct {
        std::string given, name, unit;
    } table[] = {
        {"Battery voltage [V]", "Battery voltage", "V"},
        {"Engine speed [rpm] ", "Engine speed", "rpm"},
        {"Lambda", "Lambda", ""},
        {"Air [temp] sensor", "Air [temp] sensor", ""},
        {"Pressure [kPa", "Pressure [kPa", ""},
        {"Empty []", "Empty []", ""},
        {"[V]", "[V]", ""},
        {"Map [a] [mbar]", "Map [a]", "mbar"},
        {"Water temp.[\xC2\xB0"
         "C]",
         "Water temp.",
         "\xC2\xB0"
         "C"},
        {"Lambda trim  [%]", "Lambda trim", "%"},
        {"Odd ]", "Odd ]", ""},
        {"", "", ""},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.given);
        const QuantityLabel label = NameAndUnit(row.given);
        EXPECT_EQ(label.name, row.name);
        EXPECT_EQ(label.unit, row.unit);
    }
}

TEST(TrendRange, OutsideAndClampEitherWayRound) {
    // The bounds come high end first, as a quantity may give them; Low() and High() put them in
    // order.
    const TrendRange range(215, -40);
    EXPECT_EQ(range.Low(), -40);
    EXPECT_EQ(range.High(), 215);
    // Both bounds count as inside, so a value exactly at its limit is no warning.
    EXPECT_FALSE(range.Outside(215));
    EXPECT_FALSE(range.Outside(-40));
    EXPECT_TRUE(range.Outside(215.01));
    EXPECT_TRUE(range.Outside(-40.5));
    EXPECT_EQ(range.Clamp(300), 215);
    EXPECT_EQ(range.Clamp(-41), -40);
    // A range of no width still gets an axis.
    const TrendRange flat(5, 5);
    EXPECT_LT(flat.AxisLow(), 5);
    EXPECT_GT(flat.AxisHigh(), 5);
}

TEST(TrendSpan, KeptBetweenTenAndThreeHundredSeconds) {
    // Now is time 0 on the axis, so the left edge is the span negated: 45 s starts at -45.
    TrendSpan span;
    for (const auto& [given, kept] : std::vector<std::pair<double, double>>{
             {1, 10}, {10, 10}, {45, 45}, {300, 300}, {1000, 300}}) {
        span.Set(given);
        EXPECT_EQ(span.Seconds(), kept) << given;
        EXPECT_EQ(span.Start(), -kept);
    }
    // The loop's last row left 300, and NaN must leave the span a usable number.
    span.Set(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(span.Seconds(), 300);
}

TEST(TrendBuffer, LetsFramesOlderThanItsTimeGo) {
    // Two quantities a frame, kept for 10 s.
    TrendBuffer buffer(2, 10);
    for (int k = 0; k <= 5000; ++k)
        buffer.Add(k * 0.01, {static_cast<double>(k), -static_cast<double>(k)});
    // Frames 40.0 s back and newer stay: 10 s of frames 10 ms apart, both ends included.
    ASSERT_EQ(buffer.Size(), 1001u);
    // 5001 frames went in, k running from 0 to 5000 inclusive, and 1001 stay.
    EXPECT_EQ(buffer.Dropped(), 4000u);
    EXPECT_DOUBLE_EQ(buffer.Time(0), 40.0);
    // Value() takes the quantity, then the frame counted from the oldest kept, so frame 0 is now k
    // = 4000 and frame 1000 is k = 5000.
    EXPECT_EQ(buffer.Value(0, 0), 4000);
    EXPECT_EQ(buffer.Value(1, 1000), -5000);
    EXPECT_DOUBLE_EQ(buffer.Latest(), 50.0);
    // A frame short of values holds NaN for the missing ones.
    buffer.Add(50.01, {7});
    EXPECT_TRUE(std::isnan(buffer.Value(1, buffer.Size() - 1)));
    buffer.Clear();
    EXPECT_EQ(buffer.Size(), 0u);
    // Clearing counts the frames as dropped: 5001 from the loop and the short one make 5002.
    // Size() plus Dropped() thus stays the number of frames ever added.
    EXPECT_EQ(buffer.Dropped(), 5002u);
    EXPECT_TRUE(std::isnan(buffer.Latest()));
}

TEST(Decimator, FewSamplesExactlyManyByColumnExtremes) {
    std::vector<double> times, values;
    for (int i = 0; i < 1000; ++i) {
        // Half a column step off, so that no sample lies on a column's edge.
        times.push_back(i * 0.001 + 0.0005);
        // The sine keeps within 100 either way, so the spike at 555 lies between 400 and 600,
        // clear of all other samples.
        values.push_back(std::sin(i * 0.05) * 100 + (i == 555 ? 500 : 0));
    }
    values[100] = std::numeric_limits<double>::quiet_NaN();
    auto time = [&](std::size_t i) { return times[i]; };
    auto value = [&](std::size_t i) { return values[i]; };
    std::vector<PlotPoint> out;

    // 1000 samples on 600 columns: each one drawn, the NaN left out.
    Decimator::MinMax(time, value, 0, 1000, 0, 1, 600, out);
    // 600 columns could take 1200 points at two each, more than there are samples, so thinning
    // would gain nothing.
    ASSERT_EQ(out.size(), 999u);
    // Past the NaN at 100 each point sits one place before its sample's index.
    EXPECT_EQ(out[100].t, times[101]);

    // On 10 columns: at most two points a column, each a real sample, the spike kept, and
    // every column's lowest and highest among them.
    Decimator::MinMax(time, value, 0, 1000, 0, 1, 10, out);
    ASSERT_LE(out.size(), 20u);
    // Strictly rising times also show that no sample is given twice, even where one is both the
    // lowest and the highest of its column.
    for (std::size_t k = 1; k < out.size(); ++k)
        EXPECT_LT(out[k - 1].t, out[k].t);
    for (const PlotPoint& p : out) {
        // This turns a time back into its index: 0.5555 gives 555. Rounding takes up the
        // floating-point error that a plain cast would cut to the index below.
        const auto i = static_cast<std::size_t>(std::lround((p.t - 0.0005) * 1000));
        EXPECT_EQ(values[i], p.v);
    }
    // A column is 0.1 s wide and holds 100 samples, so column 5 has samples 500 to 599, the spike
    // included.
    for (int column = 0; column < 10; ++column) {
        double low = INFINITY, high = -INFINITY;
        for (int i = column * 100; i < column * 100 + 100; ++i)
            if (!std::isnan(values[i])) {
                low = std::min(low, values[i]);
                high = std::max(high, values[i]);
            }
        // Each extreme met adds one, and a point that is both adds two, so a column with its
        // lowest and highest reaches 2.
        int found = 0;
        for (const PlotPoint& p : out)
            if (p.t > column * 0.1 && p.t < (column + 1) * 0.1)
                found += (p.v == low) + (p.v == high);
        EXPECT_GE(found, 2) << column;
    }
    EXPECT_EQ(std::count_if(out.begin(), out.end(), [](const PlotPoint& p) { return p.v > 400; }),
              1);

    // Sample 499 is at 0.4995 and sample 500 at 0.5005, so 500 is the first one not before 0.5.
    EXPECT_EQ(Decimator::LowerBound(time, 0, 1000, 0.5), 500u);
    // The neighbours are at 0.5005 and 0.5015 and the change-over is halfway, at 0.5010.
    EXPECT_EQ(Decimator::Nearest(time, 0, 1000, 0.5009), 500u);
    EXPECT_EQ(Decimator::Nearest(time, 0, 1000, 0.5011), 501u);
    EXPECT_EQ(Decimator::Nearest(time, 0, 1000, -3), 0u);
    EXPECT_EQ(Decimator::Nearest(time, 0, 1000, 7), 999u);
    // With no samples the answer is still 0, which is no valid index here; a caller has to check
    // for an empty range first.
    EXPECT_EQ(Decimator::Nearest(time, 0, 0, 7), 0u);
}

TEST(LiveDecimation, ColumnsKeptFromOneDrawingToTheNext) {
    TrendBuffer buffer(2, 300);
    LiveDecimation live;
    // Columns are 0.1 s wide and only quantity 1 is followed. The 0 passed to Split() and Points()
    // below is its place in this list, not the quantity's number.
    live.Reset(0.1, {1});
    // Frames 10 ms apart: ten a column. Quantity 1 rises, with a dip in the 4th column.
    auto add = [&](int from, int to) {
        // The extra millisecond keeps frames off the column edges: frame 10 is at 0.101, plainly
        // in column 1.
        for (int k = from; k < to; ++k)
            buffer.Add(k * 0.01 + 0.001, {0, k == 35 ? -50.0 : static_cast<double>(k)});
    };
    add(0, 45);
    // The second argument is the oldest time to keep; -1 lies before the first frame, so nothing
    // goes.
    live.Update(buffer, -1);
    std::vector<PlotPoint> complete, open;
    live.Split(0, -1, 10, 0, complete, open);
    // Columns 0 to 3 complete, their lowest and highest in time order; column 4 open.
    const std::vector<double> expected = {0, 9, 10, 19, 20, 29, -50, 39};
    // Column 3 holds frames 30 to 39. Its lowest is the dip at frame 35, before its highest at 39,
    // so the pair reads -50, 39 and frame 30 is not drawn.
    ASSERT_EQ(complete.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(complete[i].v, expected[i]) << i;
    // The open part starts with the last complete point, 39, so that the two lines join, and goes
    // on with the extremes of frames 40 to 44.
    ASSERT_EQ(open.size(), 3u);
    EXPECT_EQ(open[0].v, 39);
    EXPECT_EQ(open[1].v, 40);
    EXPECT_EQ(open[2].v, 44);
    // Later frames extend the open column and the columns after it; the shifted points stand
    // relative to the given edge.
    add(45, 62);
    live.Update(buffer, -1);
    std::vector<PlotPoint> all;
    live.Points(0, -1, 10, -1.0, all);
    EXPECT_EQ(all.back().v, 61);
    // Frame 61 is at 0.611, and the edge is added to it: -0.389.
    EXPECT_NEAR(all.back().t, 0.611 - 1.0, 1e-12);
    std::vector<PlotPoint> headOnly;
    // With false the complete part is not filled, and the eight points left from the first call
    // are cleared. The open part still starts from the last complete point, 59.
    live.Split(0, -1, 10, -1.0, complete, headOnly, false);
    EXPECT_TRUE(complete.empty());
    ASSERT_EQ(headOnly.size(), 3u);
    EXPECT_EQ(headOnly[0].v, 59);
    EXPECT_EQ(headOnly[2].v, 61);
    // Columns that end before the oldest time go.
    live.Update(buffer, 0.35);
    // Columns 0 to 2 end by 0.3, before 0.35, and go. Column 3 runs on to 0.4 and stays, so the
    // dip at 0.351 comes first.
    live.Points(0, -1, 10, 0, all);
    EXPECT_EQ(all.front().v, -50);
}

namespace {

// The stretches a plot draws of these points: runs of numbers, parted by NaNs, as QCustomPlot
// breaks a line graph at a NaN.
std::vector<std::size_t> Segments(const std::vector<PlotPoint>& points) {
    std::vector<std::size_t> segments;
    bool inside = false;
    for (const PlotPoint& p : points) {
        if (std::isnan(p.v)) {
            inside = false;
            continue;
        }
        if (!inside)
            segments.push_back(0);
        inside = true;
        ++segments.back();
    }
    return segments;
}

} // namespace

TEST(TrendBuffer, RunsEndAtAStopAndWhereNoFrameCameForThreePeriods) {
    // Frames 20 ms apart, and what happens after the tenth.
    const struct {
        const char* what;
        double gap;       // seconds from the tenth frame to the eleventh
        bool stopBetween; // Break() between them
        bool newRun;
    } table[] = {
        {"the usual gap", 0.020, false, false},
        {"a late frame, under three periods", 0.059, false, false},
        {"a stall of more than three periods", 0.061, false, true},
        {"a suspension of two seconds", 2.0, false, true},
        {"a stop and a quick start", 0.020, true, true},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        TrendBuffer buffer(1, 300);
        EXPECT_TRUE(std::isnan(buffer.Period()));
        for (int k = 0; k < 10; ++k)
            buffer.Add(k * 0.020, {static_cast<double>(k)});
        EXPECT_NEAR(buffer.Period(), 0.020, 1e-12);
        if (row.stopBetween)
            buffer.Break();
        buffer.Add(9 * 0.020 + row.gap, {10});
        buffer.Add(9 * 0.020 + row.gap + 0.020, {11});
        ASSERT_EQ(buffer.Size(), 12u);
        EXPECT_TRUE(buffer.StartsRun(0));
        for (std::size_t i = 1; i < 12; ++i)
            EXPECT_EQ(buffer.StartsRun(i), i == 10 && row.newRun) << i;
        // One late frame does not move the usual period.
        EXPECT_NEAR(buffer.Period(), 0.020, 1e-12);
    }
}

TEST(LiveDecimation, NoLineJoinsTwoRuns) {
    // Frames 20 ms apart on columns of 50 ms; where the second run begins decides whether it
    // splits a column or begins one.
    const struct {
        const char* what;
        double resume; // time of the second run's first frame
        bool stop;     // the first run ended by a stop, not by a gap
    } table[] = {
        {"a suspension, resumed mid-column", 1.013, false},
        {"a stall, resumed at a column's start", 1.050, false},
        {"a stop and a start 25 ms later, in the same column", 0.405, true},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        TrendBuffer buffer(2, 300);
        LiveDecimation live;
        live.Reset(0.05, {1});
        for (int k = 0; k < 20; ++k)
            buffer.Add(k * 0.020 + 0.001, {0, static_cast<double>(k)});
        if (row.stop)
            buffer.Break();
        for (int k = 0; k < 20; ++k)
            buffer.Add(row.resume + k * 0.020, {0, 100.0 + k});
        live.Update(buffer, -1);
        std::vector<PlotPoint> all, complete, open;
        live.Points(0, -10, 10, 0, all);
        EXPECT_EQ(Segments(all).size(), 2u);
        // The break lies between the first run's last value and the second's first.
        for (std::size_t i = 1; i + 1 < all.size(); ++i)
            if (std::isnan(all[i].v)) {
                EXPECT_EQ(all[i - 1].v, 19);
                EXPECT_EQ(all[i + 1].v, 100);
            }
        // Drawn as line and head, the same two stretches.
        live.Split(0, -10, 10, 0, complete, open);
        std::vector<PlotPoint> joined = complete;
        joined.insert(joined.end(), open.begin() + (open.empty() ? 0 : 1), open.end());
        EXPECT_EQ(Segments(joined).size(), 2u);
    }

    // A break in the newest column: the head does not join the line.
    TrendBuffer buffer(1, 300);
    LiveDecimation live;
    live.Reset(0.05, {0});
    for (int k = 0; k < 10; ++k)
        buffer.Add(k * 0.020, {static_cast<double>(k)});
    buffer.Add(1.0, {50});
    live.Update(buffer, -1);
    for (const bool withComplete : {true, false}) {
        std::vector<PlotPoint> complete, open;
        EXPECT_TRUE(live.Split(0, -10, 10, 0, complete, open, withComplete));
        ASSERT_EQ(open.size(), 3u);
        EXPECT_EQ(open[0].v, 9);
        EXPECT_TRUE(std::isnan(open[1].v));
        EXPECT_EQ(open[2].v, 50);
    }
}

TEST(Decimator, OnLineOnlyWhereALineIsDrawn) {
    // Samples at 0, 1, 2, then a new run at 5, 6; and a lone sample at 9.
    const std::vector<double> times = {0, 1, 2, 5, 6, 9};
    const std::vector<bool> starts = {true, false, false, true, false, true};
    auto time = [&](std::size_t i) { return times[i]; };
    auto startsRun = [&](std::size_t i) { return starts[i]; };
    const std::size_t none = times.size();
    const struct {
        double t;
        std::size_t at;
    } table[] = {{-0.5, none}, {0, 0},   {0.4, 0}, {0.6, 1},  {2, 2},    {3, none},
                 {4.9, none},  {5.2, 3}, {6, 4},   {7, none}, {9, none}, {9.5, none}};
    for (const auto& row : table)
        EXPECT_EQ(Decimator::OnLine(time, startsRun, 0, times.size(), row.t), row.at) << row.t;
}

TEST(TrendChoice, KeptBetweenRunsAndShownByDefault) {
    TempFolder folder;
    const TrendChoice choice(folder.Path());
    const std::vector<std::string> names = {"Engine speed", "Throttle", "Lambda [-]"};
    const std::vector<bool> shown = {true, false, true};
    EXPECT_FALSE(choice.Load());
    EXPECT_EQ(TrendChoice::Chosen(names, shown, choice.Load()), (std::vector<int>{0, 2}));

    ASSERT_EQ(choice.Save({"Lambda [-]", "Throttle"}), 0);
    EXPECT_EQ(ReadAll(folder / "Trend.lst"), "Lambda [-]\nThrottle\n");
    // Packet order, whatever the order kept.
    EXPECT_EQ(TrendChoice::Chosen(names, shown, choice.Load()), (std::vector<int>{1, 2}));
    // A choice of nothing stays nothing; one of only names this packet lacks gives the shown.
    ASSERT_EQ(choice.Save({}), 0);
    EXPECT_TRUE(TrendChoice::Chosen(names, shown, choice.Load()).empty());
    ASSERT_EQ(choice.Save({"Boost"}), 0);
    EXPECT_EQ(TrendChoice::Chosen(names, shown, choice.Load()), (std::vector<int>{0, 2}));
    // Without a choice, the first four shown quantities.
    const std::vector<std::string> six = {"a", "b", "c", "d", "e", "f"};
    EXPECT_EQ(TrendChoice::Chosen(six, {true, false, true, true, true, true}, std::nullopt),
              (std::vector<int>{0, 2, 3, 4}));
    // A file written on Windows reads the same.
    WriteAll(folder / "Trend.lst", "Throttle\r\n\r\n");
    EXPECT_EQ(TrendChoice::Chosen(names, shown, choice.Load()), (std::vector<int>{1}));
    // A folder that is not there: the system's error.
    EXPECT_NE(TrendChoice(folder / "missing").Save({"x"}), 0);
}

TEST(Recording, ValuesWithEitherDecimalSeparator) {
    // The header ends in a tab after its last name while the lines of values do not; that tab must
    // not count as a fourth quantity.
    const std::string header = "Engine speed [rpm]\tWater temp.\tLambda\t\r\n";
    for (const char* body : {"1200,5\t-12,25\t0,998\r\n1300\t-13\t1,0015\r\n",
                             "1200.5\t-12.25\t0.998\r\n1300\t-13\t1.0015\r\n"}) {
        SCOPED_TRACE(body);
        const Recording r = Recording::Parse(header + body, Recording::Kind::PerFrame);
        EXPECT_EQ(r.Names(),
                  (std::vector<std::string>{"Engine speed [rpm]", "Water temp.", "Lambda"}));
        ASSERT_EQ(r.Rows(), 2u);
        EXPECT_EQ(r.Value(0, 0), 1200.5);
        EXPECT_EQ(r.Value(1, 0), -12.25);
        EXPECT_EQ(r.Value(2, 0), 0.998);
        EXPECT_EQ(r.Value(2, 1), 1.0015);
        // Parse() sees bytes, not a file name or a last write, so a recording by frames has no
        // period yet.
        EXPECT_FALSE(r.Period());
    }
    // A .med is one line per averaging period of 100 ms; a header alone has no lines.
    const Recording med = Recording::Parse(header, Recording::Kind::Averaged);
    EXPECT_EQ(med.Rows(), 0u);
    EXPECT_EQ(med.Period(), 0.1);
    // Lines without the last line end, and ending in LF only, read the same.
    const Recording lf = Recording::Parse("a\tb\t\n1\t2\n3\t4", Recording::Kind::PerFrame);
    ASSERT_EQ(lf.Rows(), 2u);
    EXPECT_EQ(lf.Value(1, 1), 4);
}

TEST(Recording, MalformedNamesTheLine) {
    const struct {
        std::string bytes;
        RecordingError::Cause cause;
        std::size_t line;
        std::string text;
    } table[] = {
        {"", RecordingError::Cause::Empty, 1, ""},
        {"\r\n1\t2\r\n", RecordingError::Cause::Empty, 1, ""},
        {"a\tb\t\r\n1\t2\r\n3\r\n", RecordingError::Cause::ShortLine, 3, ""},
        {"a\tb\t\r\n1\t2\r\n\r\n4\t5\r\n", RecordingError::Cause::ShortLine, 3, ""},
        {"a\tb\t\r\n1\t2\t3\r\n", RecordingError::Cause::LongLine, 2, ""},
        {"a\tb\t\r\n1\t2\r\n1\tx2\r\n", RecordingError::Cause::NotANumber, 3, "x2"},
        {"a\tb\t\r\n1,2,3\t2\r\n", RecordingError::Cause::NotANumber, 2, "1,2,3"},
        {"a\tb\t\r\n1\t\r\n", RecordingError::Cause::NotANumber, 2, ""},
        {"a\t\r\nnan\r\n", RecordingError::Cause::NotANumber, 2, "nan"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.bytes);
        try {
            Recording::Parse(row.bytes, Recording::Kind::PerFrame);
            ADD_FAILURE() << "read";
        } catch (const RecordingError& error) {
            // What() gives the cause and what() the message; the two differ only in case.
            EXPECT_EQ(error.What(), row.cause);
            EXPECT_EQ(error.Line(), row.line);
            EXPECT_EQ(error.Text(), row.text);
            EXPECT_NE(std::string(error.what()).find("line " + std::to_string(row.line)),
                      std::string::npos);
        }
    }
    try {
        Recording::Read("/nonexistent/_Data.tut");
        ADD_FAILURE() << "read";
    } catch (const RecordingError& error) {
        EXPECT_EQ(error.What(), RecordingError::Cause::CannotRead);
        EXPECT_EQ(error.SystemError(), ENOENT);
    }
}

// The files' times are no clock of the recording: a .tut named after its start and written
// ten seconds later, with nothing beside it, tells no period; a .med keeps its 100 ms.
TEST(Recording, FramePeriodNeverFromNameAndLastWrite) {
    TempFolder folder;
    const std::time_t tenAgo = std::time(nullptr) - 10;
    std::tm local{};
    localtime_r(&tenAgo, &local);
    char stem[40];
    std::strftime(stem, sizeof stem, "_Data%d%m%Y%H%M%S", &local);
    std::string lines = "a\t\r\n";
    for (int i = 0; i < 500; ++i)
        lines += std::to_string(i) + "\r\n";
    WriteAll(folder / (std::string(stem) + ".tut"), lines);
    const Recording tut = Recording::Read(folder / (std::string(stem) + ".tut"));
    EXPECT_FALSE(tut.Period());
    EXPECT_EQ(tut.TimedBy(), Recording::Timing::Frames);
    EXPECT_EQ(tut.Time(499), 499);
    WriteAll(folder / (std::string(stem) + ".med"), lines);
    EXPECT_EQ(Recording::Read(folder / (std::string(stem) + ".med")).Period(), 0.1);
}

TEST(Recording, CsvOfTheVisibleSpan) {
    Recording r = Recording::Parse("Engine speed [rpm]\tA, \"b\"\t\r\n"
                                   "1000\t15,0\r\n1100\t0,25\r\n1200\t0,3\r\n1300\t2\r\n",
                                   Recording::Kind::PerFrame);
    r.SetPeriod(0.1);
    const auto [first, last] = r.RowsWithin(0.05, 0.35);
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(last, 4u);
    // Times to the millisecond without the noise of 3 x 0.1; each column with its decimals.
    EXPECT_EQ(r.Csv(first, last, {1, 0}, "Time (s)"),
              "Time (s),\"A, \"\"b\"\"\",Engine speed [rpm]\r\n"
              "0.100,0.25,1100\r\n0.200,0.30,1200\r\n0.300,2.00,1300\r\n");
    // A span beyond the recording's ends is cut to it; an empty span gives the header only.
    EXPECT_EQ(r.RowsWithin(-5, 100), (std::pair<std::size_t, std::size_t>{0, 4}));
    EXPECT_EQ(r.RowsWithin(2, 3), (std::pair<std::size_t, std::size_t>{4, 4}));
    EXPECT_EQ(r.Csv(4, 4, {0}, "t"), "t,Engine speed [rpm]\r\n");
    // The logger's 15.0 stays 15.0; a value in exponent form keeps its shortest exact form;
    // without a period the time column counts frames.
    const Recording plain =
        Recording::Parse("a\tb\t\r\n15,0\t1e-7\r\n-2,5\t0,5\r\n", Recording::Kind::PerFrame);
    EXPECT_EQ(plain.Decimals(0), 1);
    EXPECT_EQ(plain.Decimals(1), -1);
    EXPECT_EQ(plain.Csv(0, 2, {0, 1}, "Frame"), "Frame,a,b\r\n0,15.0,1e-07\r\n1,-2.5,0.5\r\n");

    TempFolder folder;
    ASSERT_EQ(r.WriteCsv(folder / "span.csv", 0, 2, {0}, "t"), 0);
    EXPECT_EQ(ReadAll(folder / "span.csv"), "t,Engine speed [rpm]\r\n0.000,1000\r\n0.100,1100\r\n");
    EXPECT_NE(r.WriteCsv(folder / "no/span.csv", 0, 2, {0}, "t"), 0);
    // A link planted under the name is refused, its target untouched; a file is replaced.
    WriteAll(folder / "target", "keep");
    std::filesystem::create_symlink(folder / "target", folder / "link.csv");
    EXPECT_EQ(r.WriteCsv(folder / "link.csv", 0, 2, {0}, "t"), ELOOP);
    EXPECT_EQ(ReadAll(folder / "target"), "keep");
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.csv"));
    ASSERT_EQ(r.WriteCsv(folder / "span.csv", 0, 1, {0}, "t"), 0);
    EXPECT_EQ(ReadAll(folder / "span.csv"), "t,Engine speed [rpm]\r\n0.000,1000\r\n");
}

TEST(Recording, CsvNameFromTheRecordingAndTheSuffixAdded) {
    EXPECT_EQ(Recording::CsvName("/d/_Data05032024140709.tut"), "/d/_Data05032024140709.csv");
    EXPECT_EQ(Recording::CsvName("/d/run.MED"), "/d/run.csv");
    const struct {
        const char* typed;
        const char* written;
    } table[] = {{"/d/out", "/d/out.csv"},
                 {"/d/out.csv", "/d/out.csv"},
                 {"/d/OUT.CSV", "/d/OUT.CSV"},
                 {"/d/out.txt", "/d/out.txt.csv"},
                 {"/d/v1.2", "/d/v1.2.csv"}};
    for (const auto& row : table)
        EXPECT_EQ(Recording::WithCsvSuffix(row.typed), row.written) << row.typed;
}

// Each bound refused with its line before the cost: columns past the device file's 511, values
// past a day's recording and some, a file past what a second reads.
TEST(Recording, BoundsRefusedWithTheLine) {
    std::string wide;
    for (int c = 0; c < 512; ++c)
        wide += "q" + std::to_string(c) + "\t";
    wide += "\r\n";
    try {
        Recording::Parse(wide, Recording::Kind::PerFrame);
        ADD_FAILURE() << "read";
    } catch (const RecordingError& error) {
        EXPECT_EQ(error.What(), RecordingError::Cause::TooManyColumns);
        EXPECT_EQ(error.Line(), 1u);
    }
    wide.erase(wide.find("q511"));
    EXPECT_EQ(Recording::Parse(wide + "\r\n", Recording::Kind::PerFrame).Columns(), 511);

    // Ten columns: the line that would pass the bound of values is named.
    const std::string header = "a\tb\tc\td\te\tf\tg\th\ti\tj\t\r\n";
    const std::string line = "1\t2\t3\t4\t5\t6\t7\t8\t9\t0\r\n";
    const std::size_t fit = Recording::kMostValues / 10;
    std::string bytes = header;
    bytes.reserve(header.size() + (fit + 1) * line.size());
    for (std::size_t i = 0; i < fit; ++i)
        bytes += line;
    EXPECT_EQ(Recording::Parse(bytes, Recording::Kind::PerFrame).Rows(), fit);
    bytes += line;
    try {
        Recording::Parse(bytes, Recording::Kind::PerFrame);
        ADD_FAILURE() << "read";
    } catch (const RecordingError& error) {
        EXPECT_EQ(error.What(), RecordingError::Cause::TooBig);
        EXPECT_EQ(error.Line(), fit + 2);
    }
    // A file past the largest is refused at the line where it passes it.
    TempFolder folder;
    {
        // Written in pieces: the test need not hold the file.
        std::ofstream out(folder / "big.tut", std::ios::binary);
        out << "a\t\r\n";
        std::string lines;
        for (int i = 0; i < 100000; ++i)
            lines += "1234567\r\n";
        for (std::size_t size = 4; size <= Recording::kLargestFile; size += lines.size())
            out << lines;
    }
    try {
        Recording::Read(folder / "big.tut");
        ADD_FAILURE() << "read";
    } catch (const RecordingError& error) {
        EXPECT_EQ(error.What(), RecordingError::Cause::TooBig);
        // The header's line end and those of the whole lines within the largest size.
        EXPECT_EQ(error.Line(), (Recording::kLargestFile - 4) / 9 + 2);
    }
}

TEST(CursorReadout, EveryValueAtOneTime) {
    // The separator is shared by the whole program, so it is put back before the check below,
    // whatever that check finds.
    Formats().decimalSeparator = ',';
    const std::string text =
        CursorReadout::Text("t =", -12.5,
                            {{"Engine speed", "rpm", 3000.4, 0},
                             {"Lambda", "", 0.9981, 3},
                             {"Water", "C", std::numeric_limits<double>::quiet_NaN(), 1},
                             {"Raw", "", 1.25, -1}});
    Formats().decimalSeparator = '.';
    // The last number of each item is its count of decimals: 0 makes 3000.4 into 3000, and -1
    // writes 1.25 with the digits it has. NaN becomes a dash and loses its unit.
    EXPECT_EQ(text, "t = -12,500   Engine speed 3000 rpm   Lambda 0,998   Water -   Raw 1,25");
}
