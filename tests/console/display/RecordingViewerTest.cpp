// The recordings viewer draws from its columns' extremes: the points its chart is given are, at
// every zoom, those a walk over every visible line gives.

#include "console/display/RecordingViewer.h"
#include "console/display/TrendChart.h"
#include "console/trend/Decimator.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <string>

using namespace console;

namespace {

// A .tut of `rows` lines: a quantity of few values (ties in every pixel column), one past 16
// bits with two decimals, one in exponent form.
void WriteRecording(const std::string& path, int rows) {
    std::ofstream out(path, std::ios::binary);
    out << "Gear\tSpeed [rpm]\tRaw\t\r\n";
    std::mt19937 random(3);
    for (int r = 0; r < rows; ++r) {
        const int gear = std::uniform_int_distribution<int>(0, 5)(random);
        const double speed =
            9000 * std::sin(r / 700.0) + std::uniform_int_distribution<int>(0, 99)(random);
        char line[96];
        std::snprintf(line, sizeof line, "%d\t%.2f\t%de-3\r\n", gear, speed, r % 977);
        out << line;
    }
}

// What the viewer drew before it kept extremes: every line in sight walked for each series.
std::vector<PlotPoint> Walked(const TRecordingViewer& viewer, int column, double t0, double t1) {
    const Recording& data = viewer.Data();
    auto [first, last] = data.RowsWithin(t0, t1);
    if (first > 0)
        --first;
    if (last < data.Rows())
        ++last;
    std::vector<PlotPoint> points;
    Decimator::MinMax([&data](std::size_t i) { return data.Time(i); },
                      [&data, column](std::size_t i) { return data.Value(column, i); }, first, last,
                      t0, t1, viewer.Chart()->Columns(), points);
    return points;
}

} // namespace

TEST(RecordingViewer, DrawsTheSamePointsAsAWalkOverEveryLine) {
    TempFolder folder;
    const std::string path = folder / "_Data01022001040506.tut";
    const int rows = 30000;
    WriteRecording(path, rows);
    MessageList messages;
    TRecordingViewer viewer(nullptr, messages, path, Recording::Read(path));
    viewer.show();
    viewer.SetPeriodMs(20);
    const int columns = viewer.Chart()->Columns();
    ASSERT_GT(columns, 100);
    const double period = 0.02;
    const double all = rows * period;
    // The whole, then spans of about 1, 2, 3, 10 and 200 lines a pixel column, at the ends
    // and past them.
    const std::vector<std::pair<double, double>> spans = {
        {0, all},
        {-1, all + 1},
        {100, 100 + columns * period},
        {250.01, 250.01 + 2 * columns * period},
        {17.3, 17.3 + 3 * columns * period},
        {all - 10 * columns * period, all + 3},
        {-5, 200 * columns * period},
        {333.333, 333.333 + 37.77},
        {all + 10, all + 20},
    };
    for (const auto& [t0, t1] : spans) {
        viewer.SetTimeRange(t0, t1);
        for (int s = 0; s < viewer.Chart()->SeriesCount(); ++s) {
            const std::vector<PlotPoint> expected = Walked(viewer, viewer.Plotted()[s], t0, t1);
            const QList<QPointF> drawn = viewer.Chart()->Points(s);
            ASSERT_EQ(drawn.size(), static_cast<qsizetype>(expected.size()))
                << s << " over " << t0 << ".." << t1;
            for (std::size_t k = 0; k < expected.size(); ++k) {
                const QPointF& p = drawn[static_cast<qsizetype>(k)];
                EXPECT_EQ(p.x(), expected[k].t) << s << " point " << k;
                EXPECT_EQ(p.y(), expected[k].v) << s << " point " << k;
            }
        }
    }
    // Each axis spans what its column holds.
    const TrendChart* chart = viewer.Chart();
    double low = viewer.Data().Value(1, 0), high = low;
    for (std::size_t r = 0; r < viewer.Data().Rows(); ++r) {
        low = std::min(low, viewer.Data().Value(1, r));
        high = std::max(high, viewer.Data().Value(1, r));
    }
    EXPECT_EQ(chart->ValueAxis(1)->range().lower, low);
    EXPECT_EQ(chart->ValueAxis(1)->range().upper, high);
}
