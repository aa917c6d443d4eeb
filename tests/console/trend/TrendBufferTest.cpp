#include "console/trend/TrendBuffer.h"
#include "console/trend/CursorReadout.h"
#include "console/trend/LiveDecimation.h"
#include "console/trend/TrendSpan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace console;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int kQuantities = 12;

struct Frame {
    double time;
    std::vector<double> values;
    // The run stopped before this frame.
    bool stopBefore;
};

// A minute of the wire at 240 frames/s: frames late by up to half a millisecond, now and then
// three read at once, a stop at 25 s (the next run at 27 s), a stall of a second at 40 s, and
// quantity 7 unreadable for a while.
std::vector<Frame> WireMinute() {
    std::vector<Frame> frames;
    std::uint32_t seed = 12345;
    auto random = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<double>(seed >> 8) / static_cast<double>(1u << 24);
    };
    bool stop = false;
    for (int k = 0; k < 60 * 240; ++k) {
        const double nominal = k / 240.0;
        if (nominal >= 25 && nominal < 27) {
            stop = true;
            continue;
        }
        if (nominal >= 40 && nominal < 41)
            continue;
        double t = nominal + 0.0005 * random();
        // Frames k-2 and k-1 of a burst come together with frame k.
        if (k % 97 == 95 || k % 97 == 96)
            t = (k + (97 - k % 97)) / 240.0 + 0.0005 * random() - 0.00002 * (97 - k % 97);
        std::vector<double> values;
        for (int q = 0; q < kQuantities; ++q)
            values.push_back(
                std::round(1000 * std::sin(0.3 * (q + 1) * nominal) + 50 * random() - 25) / 10);
        if (nominal > 10 && nominal < 12.5)
            values[7] = kNaN;
        frames.push_back({t, values, stop});
        stop = false;
    }
    // Burst frames were stamped at their read: times must still rise.
    for (std::size_t i = 1; i < frames.size(); ++i)
        if (frames[i].time <= frames[i - 1].time)
            frames[i].time = std::nextafter(frames[i - 1].time, HUGE_VAL);
    return frames;
}

std::uint64_t Hash(const std::vector<PlotPoint>& points) {
    std::uint64_t h = 1469598103934665603ull;
    for (const PlotPoint& p : points) {
        char text[64];
        const int n = std::snprintf(text, sizeof text, "%.17g %.17g;", p.t, p.v);
        for (int i = 0; i < n; ++i)
            h = (h ^ static_cast<unsigned char>(text[i])) * 1099511628211ull;
    }
    return h;
}

// What the page draws and reads out as the frames come, on `columns` pixel columns over `span`
// seconds: the decimation taken up every seventh frame (about a drawing every 30 ms), and every
// six seconds the drawn points of each series (their count and a hash of their exact values)
// and the cursor's values at 21 places across the plot.
std::string Drawing(const std::vector<Frame>& frames, double span, int columns) {
    const std::vector<int> chosen = {0, 3, 7, 11};
    TrendBuffer buffer(kQuantities, TrendSpan::kLongest + 1);
    LiveDecimation decimation;
    const double width = span / columns;
    decimation.Reset(width, chosen);
    std::ostringstream out;
    std::vector<PlotPoint> complete, open;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (frames[i].stopBefore)
            buffer.Break();
        buffer.Add(frames[i].time, frames[i].values);
        const double now = frames[i].time;
        if (i % 7 == 6)
            decimation.Update(buffer, now - TrendSpan::kLongest);
        if (i % 1440 != 1439)
            continue;
        decimation.Update(buffer, now - TrendSpan::kLongest);
        const double edge = std::ceil(now / width) * width;
        out << "at " << i << "\n";
        for (std::size_t s = 0; s < chosen.size(); ++s) {
            const bool linked = decimation.Split(s, edge - span, now, -edge, complete, open);
            out << " series " << s << " " << complete.size() << " " << Hash(complete) << " "
                << open.size() << " " << Hash(open) << " " << linked << "\n";
        }
        for (int c = 0; c <= 20; ++c) {
            const double t = -span + span * c / 20 - 0.00123;
            const std::size_t at = CursorReadout::Frame(buffer, edge, now, t);
            out << " cursor " << c;
            for (int q : chosen) {
                char text[40];
                std::snprintf(text, sizeof text, " %.17g",
                              at < buffer.Size() ? buffer.Value(q, at) : kNaN);
                out << text;
            }
            out << "\n";
        }
    }
    return out.str();
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace

// The frames the page kept and drew when it held every frame: at the wire's rate, the same
// points and the same readouts.
TEST(TrendBuffer, AtTheWiresRateDrawsAndReadsOutEveryFrameAsBefore) {
    const std::vector<Frame> frames = WireMinute();
    const struct {
        double span;
        int columns;
        const char* file;
    } cases[] = {
        {10, 1000, "live_10s_1000.txt"},
        {60, 743, "live_60s_743.txt"},
        {300, 1920, "live_300s_1920.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string expected = ReadAll(std::string(DRAVINA_TREND_EXPECTED) + "/" + c.file);
        ASSERT_FALSE(expected.empty());
        const std::string drawn = Drawing(frames, c.span, c.columns);
        EXPECT_EQ(drawn, expected);
    }
}

namespace {

struct Extremes {
    double low = kNaN;
    double high = kNaN;
    void Take(double v) {
        if (std::isnan(v))
            return;
        if (std::isnan(low) || v < low)
            low = v;
        if (std::isnan(high) || v > high)
            high = v;
    }
};

// Each column's lowest and highest of the drawn points, by the column their time falls in.
std::map<long, Extremes> DrawnColumns(const LiveDecimation& decimation, std::size_t s) {
    std::vector<PlotPoint> points;
    decimation.Points(s, -HUGE_VAL, HUGE_VAL, 0, points);
    std::map<long, Extremes> columns;
    for (const PlotPoint& p : points)
        if (!std::isnan(p.v))
            columns[static_cast<long>(std::floor(p.t / decimation.Width()))].Take(p.v);
    return columns;
}

struct Unpaced {
    const char* name;
    int quantities;
    int rate;
    double width;
};

// 300 s on 1 920 pixels, 10 s on 1 280; with 511 quantities the buckets are a quarter of a
// second: 300 s on 1 200.
const Unpaced kUnpaced[] = {
    {"twelveOn1920", 12, 50000, 300.0 / 1920},
    {"twelveOn1280Over10s", 12, 50000, 10.0 / 1280},
    {"manyOn1200", 511, 5000, 300.0 / 1200},
};

class UnpacedTrend : public ::testing::TestWithParam<Unpaced> {};

} // namespace

// Frames as fast as they can be stamped, for the whole time kept: the bytes stay within the
// bound, and each column of the plot still shows the lowest and the highest value of its frames,
// drawn as they come and drawn again from what is held.
TEST_P(UnpacedTrend, StaysWithinTheBoundAndKeepsEachColumnsExtremes) {
    const Unpaced& c = GetParam();
    TrendBuffer buffer(c.quantities, TrendSpan::kLongest + 1);
    // The widths are whole buckets, so no bucket straddles two columns.
    ASSERT_EQ(std::fmod(c.width, buffer.Bucket()), 0.0);
    const std::vector<int> chosen = {0, c.quantities / 2, c.quantities - 1};
    LiveDecimation live;
    live.Reset(c.width, chosen);
    std::vector<std::map<long, Extremes>> expected(chosen.size());
    std::vector<double> values(static_cast<std::size_t>(c.quantities), 0);
    std::uint32_t seed = 99;
    auto random = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<double>(seed >> 8) / static_cast<double>(1u << 24);
    };
    std::size_t held = 0;
    const long frames = 301L * c.rate;
    for (long k = 0; k < frames; ++k) {
        const double t = static_cast<double>(k) / c.rate + 0.2 / c.rate * random();
        // A stop at 150 s and a stall of half a second at 200 s.
        if (k == 150L * c.rate)
            buffer.Break();
        if (t >= 200 && t < 200.5)
            continue;
        for (std::size_t s = 0; s < chosen.size(); ++s) {
            double& v = values[static_cast<std::size_t>(chosen[s])];
            v = std::sin(t * (s + 1)) * 100 + 20 * random() + (k % 7919 == 0 ? 500 : 0);
            if (s == 1 && k % 1009 < 30)
                v = kNaN;
            expected[s][static_cast<long>(std::floor(t / c.width))].Take(v);
        }
        buffer.Add(t, values);
        held = std::max(held, buffer.Size());
        if (k % (c.rate / 33) == 0)
            live.Update(buffer, t - TrendSpan::kLongest);
    }
    const double latest = buffer.Latest();
    live.Update(buffer, latest - TrendSpan::kLongest);
    EXPECT_LE(buffer.Bytes(), TrendBuffer::kBudget);
    EXPECT_LT(buffer.Bytes(), std::size_t{64} << 20);
    EXPECT_GE(latest - buffer.Time(0), TrendSpan::kLongest);

    LiveDecimation again;
    again.Reset(c.width, chosen);
    again.Update(buffer, latest - TrendSpan::kLongest);
    const long first = static_cast<long>(std::floor((latest - TrendSpan::kLongest) / c.width));
    for (std::size_t s = 0; s < chosen.size(); ++s) {
        SCOPED_TRACE("series " + std::to_string(s));
        for (const LiveDecimation* decimation : {&live, &again}) {
            const std::map<long, Extremes> drawn = DrawnColumns(*decimation, s);
            std::size_t compared = 0, wrong = 0;
            for (const auto& [column, extremes] : expected[s]) {
                if (column < first || std::isnan(extremes.low))
                    continue;
                ++compared;
                const auto found = drawn.find(column);
                if (found == drawn.end() || found->second.low != extremes.low ||
                    found->second.high != extremes.high)
                    ++wrong;
            }
            EXPECT_GT(compared, 1000u);
            EXPECT_EQ(wrong, 0u);
            // Nothing drawn where no frame came.
            EXPECT_EQ(drawn.size(), compared);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, UnpacedTrend, ::testing::ValuesIn(kUnpaced),
                         [](const auto& info) { return std::string(info.param.name); });

// A run broken at every frame cannot share buckets: the bound still holds, the oldest rows
// going first, the newest always kept.
TEST(TrendBuffer, RunsBrokenAtEveryFrameStayWithinTheBound) {
    TrendBuffer buffer(511, TrendSpan::kLongest + 1);
    const std::vector<double> values(511, 1.5);
    for (int k = 0; k < 20000; ++k) {
        buffer.Break();
        buffer.Add(k * 1e-4, values);
    }
    EXPECT_LE(buffer.Bytes(), TrendBuffer::kBudget);
    EXPECT_LT(buffer.Size(), 20000u);
    EXPECT_EQ(buffer.Dropped() + buffer.Size(), 20000u);
    EXPECT_EQ(buffer.Latest(), 19999 * 1e-4);
    EXPECT_TRUE(buffer.StartsRun(buffer.Size() - 1));
    EXPECT_EQ(buffer.Value(510, buffer.Size() - 1), 1.5);
}
