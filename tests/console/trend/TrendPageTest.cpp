// The Trend page on a packet of its own: series, units and ranges, the warning colour, pause.

#include "console/display/TrendPage.h"
#include "console/display/TrendChart.h"
#include "console/live/PacchettoCons.h"
#include "console/live/Variabile.h"
#include "console/trend/TrendChoice.h"
#include "tests/console/trend/PlotSegments.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QThread>
#include <QToolButton>

#include <chrono>
#include <cmath>
#include <memory>
#include <set>

using namespace console;
using Clock = std::chrono::steady_clock;

namespace {

class TrendPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Battery voltage 8..16 V (8-bit), engine speed 0..8000 (16-bit), and a quantity of
        // an undefined type, whose value is 0, with a range of -20..-10: always above its max.
        packet = std::make_unique<PacchettoCons>(
            std::vector<std::uint8_t>{0, 1, 9}, std::vector<double>{0, 0, 0},
            std::vector<std::string>{"Battery voltage [V]", "Engine speed", "Offset [mm]"},
            std::vector<double>{8, 0, -20}, std::vector<double>{16, 8000, -10},
            std::vector<int>{1, 2, 3}, std::vector<int>{2, 0, 1});
        page = std::make_unique<TTrendPage>(nullptr, nullptr);
        page->resize(900, 500);
        page->show();
        QApplication::processEvents();
        page->SetPacket(packet.get(), folder.Path());
    }

    // A frame with these raw values, accepted `ago` before now.
    void Frame(double battery, double speed, std::chrono::milliseconds ago = {}) {
        packet->QuantityAt(0)->SetRaw(battery);
        packet->QuantityAt(1)->SetRaw(speed);
        page->Accept(Clock::now() - ago);
    }

    std::set<double> Values(int series) const {
        std::set<double> values;
        for (const QPointF& p : page->Chart()->Points(series))
            values.insert(p.y());
        return values;
    }

    TempFolder folder;
    std::unique_ptr<PacchettoCons> packet;
    std::unique_ptr<TTrendPage> page;
};

TEST_F(TrendPageTest, ChosenSeriesWithUnitsAndRanges) {
    TrendChart* chart = page->Chart();
    ASSERT_EQ(chart->SeriesCount(), 3);
    const struct {
        const char* name;
        const char* unit;
        double min, max;
    } expected[] = {{"Battery voltage [V]", "V", 8, 16},
                    {"Engine speed", "", 0, 8000},
                    {"Offset [mm]", "mm", -20, -10}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(chart->Line(i)->name().toStdString(), expected[i].name);
        EXPECT_EQ(chart->ValueAxis(i)->label().toStdString(), expected[i].unit);
        EXPECT_EQ(chart->ValueAxis(i)->range().lower, expected[i].min);
        EXPECT_EQ(chart->ValueAxis(i)->range().upper, expected[i].max);
        // The line, its head and its warning dots on the time axis and the series' own axis.
        for (const QCPGraph* graph : {chart->Line(i), chart->Head(i), chart->Warnings(i)}) {
            EXPECT_EQ(graph->keyAxis(), chart->TimeAxis());
            EXPECT_EQ(graph->valueAxis(), chart->ValueAxis(i));
        }
        // One legend entry a series.
        EXPECT_TRUE(chart->legend->hasItemWithPlottable(chart->Line(i)));
        EXPECT_FALSE(chart->legend->hasItemWithPlottable(chart->Head(i)));
        EXPECT_FALSE(chart->legend->hasItemWithPlottable(chart->Warnings(i)));
        EXPECT_TRUE(chart->ValueAxis(i)->visible());
        EXPECT_EQ(chart->ValueAxis(i)->axisType(), i % 2 == 0 ? QCPAxis::atLeft : QCPAxis::atRight);
    }
    EXPECT_EQ(chart->TimeAxis()->range().lower, -page->Span());
    EXPECT_EQ(chart->TimeAxis()->range().upper, 0);

    // Unticking a quantity takes its series away and keeps the choice in its own file.
    auto* list = page->findChild<QListWidget*>("TrendQuantities");
    ASSERT_EQ(list->count(), 3);
    list->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(page->Chosen(), (std::vector<int>{0, 2}));
    ASSERT_EQ(chart->SeriesCount(), 2);
    EXPECT_EQ(chart->Line(1)->name().toStdString(), "Offset [mm]");
    EXPECT_EQ(TrendChoice(folder.Path()).Load(),
              (std::vector<std::string>{"Battery voltage [V]", "Offset [mm]"}));
    TTrendPage again(nullptr, nullptr);
    again.SetPacket(packet.get(), folder.Path());
    EXPECT_EQ(again.Chosen(), (std::vector<int>{0, 2}));
}

TEST_F(TrendPageTest, ValuesOutsideTheRangeInTheWarningColour) {
    // Raw 0, 128 and 255 of the battery: 8, 12.0157 and 16 V, none beyond the range.
    Frame(0, 1000, std::chrono::milliseconds(300));
    Frame(128, 2000, std::chrono::milliseconds(200));
    Frame(255, 3000, std::chrono::milliseconds(100));
    page->Redraw();
    TrendChart* chart = page->Chart();
    EXPECT_EQ(Values(0), (std::set<double>{8, 8 + 128 * 8 / 255.0, 16}));
    EXPECT_EQ(Values(1), (std::set<double>{1000 * 8000 / 65535.0, 2000 * 8000 / 65535.0,
                                           3000 * 8000 / 65535.0}));
    EXPECT_EQ(chart->Warnings(0)->dataCount(), 0);
    EXPECT_EQ(chart->Warnings(1)->dataCount(), 0);
    // The offset reads 0, above its max of -10: each of its points has a warning dot, kept
    // on the axis at its top.
    EXPECT_EQ(Values(2), (std::set<double>{0}));
    const QList<QPointF> dots = TrendChart::PointsOf(chart->Warnings(2));
    ASSERT_EQ(dots.size(), chart->Points(2).size());
    for (const QPointF& dot : dots)
        EXPECT_EQ(dot.y(), -10);
    // Dots, not a line, in the warning colour; the series' own line is not.
    EXPECT_EQ(chart->Warnings(2)->lineStyle(), QCPGraph::lsNone);
    EXPECT_EQ(chart->Warnings(2)->scatterStyle().shape(), QCPScatterStyle::ssDisc);
    EXPECT_EQ(chart->Warnings(2)->scatterStyle().brush().color(), TrendChart::kWarning);
    EXPECT_EQ(chart->Warnings(2)->scatterStyle().pen().color(), TrendChart::kWarning);
    EXPECT_NE(chart->Line(2)->pen().color(), TrendChart::kWarning);
    EXPECT_EQ(chart->Line(2)->lineStyle(), QCPGraph::lsLine);
    // Between -10 s and now on the time axis.
    for (const QPointF& p : chart->Points(0)) {
        EXPECT_LE(p.x(), 0);
        EXPECT_GT(p.x(), -1);
    }
}

TEST_F(TrendPageTest, PauseStopsAddingPoints) {
    Frame(10, 100, std::chrono::milliseconds(50));
    page->Redraw();
    const QList<QPointF> before = page->Chart()->Points(0);
    ASSERT_EQ(before.size(), 1);

    page->findChild<QToolButton*>("TrendPause")->click();
    ASSERT_TRUE(page->Paused());
    const std::size_t held = page->Buffer()->Size();
    Frame(20, 200);
    Frame(30, 300);
    page->Redraw();
    QApplication::processEvents();
    // The frames are kept, but the plot stays as it was.
    EXPECT_EQ(page->Buffer()->Size(), held + 2);
    EXPECT_EQ(page->Chart()->Points(0), before);

    page->findChild<QToolButton*>("TrendPause")->click();
    ASSERT_FALSE(page->Paused());
    EXPECT_EQ(Values(0),
              (std::set<double>{8 + 10 * 8 / 255.0, 8 + 20 * 8 / 255.0, 8 + 30 * 8 / 255.0}));
}

TEST_F(TrendPageTest, CursorReadsEveryPlottedValue) {
    Frame(255, 65535, std::chrono::milliseconds(2000));
    Frame(0, 0, std::chrono::milliseconds(1000));
    page->Redraw();
    auto* readout = page->findChild<QLabel*>("TrendCursor");
    ASSERT_NE(readout, nullptr);
    page->Chart()->MoveCursor(-2.0);
    const std::string text = readout->text().toStdString();
    EXPECT_NE(text.find("Battery voltage 16.00 V"), std::string::npos) << text;
    EXPECT_NE(text.find("Engine speed 8000"), std::string::npos) << text;
    EXPECT_NE(text.find("Offset 0.0 mm"), std::string::npos) << text;
    page->Chart()->MoveCursor(-1.3);
    EXPECT_NE(readout->text().toStdString().find("Battery voltage 8.00 V"), std::string::npos);
    // Past the newest frame no line is drawn, and nothing is read out.
    page->Chart()->MoveCursor(-0.5);
    EXPECT_NE(readout->text().toStdString().find("Battery voltage -   Engine speed -"),
              std::string::npos)
        << readout->text().toStdString();
}

TEST_F(TrendPageTest, RunsApartAtAStallAndAStopAndReadOutOnlyOnTheirLines) {
    auto run = [&](int fromMs, int toMs, double raw) {
        for (int ago = fromMs; ago >= toMs; ago -= 20)
            Frame(raw, 1000, std::chrono::milliseconds(ago));
    };
    // A run, a stall of half a second, a second run, a stop and at once a third run.
    run(4000, 3000, 0);
    run(2500, 1520, 128);
    page->Stopped(Clock::now() - std::chrono::milliseconds(1510));
    run(1500, 1000, 255);
    page->Redraw();
    const std::vector<std::pair<double, double>> segments = Segments(page->Chart()->Points(0));
    ASSERT_EQ(segments.size(), 3u);
    // A column keeps a constant run's first value only, and the plot's right edge moves on by
    // whole columns: within two columns of the frames' times.
    const double column = 2 * page->Span() / page->Chart()->Columns() + 0.01;
    const double ends[][2] = {{-4.0, -3.0}, {-2.5, -1.52}, {-1.5, -1.0}};
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(segments[k].first, ends[k][0], column) << k;
        EXPECT_NEAR(segments[k].second, ends[k][1], column) << k;
    }

    auto* readout = page->findChild<QLabel*>("TrendCursor");
    const struct {
        double t;
        const char* battery;
    } table[] = {{-3.5, "Battery voltage 8.00 V"},  {-2.75, "Battery voltage -"},
                 {-2.0, "Battery voltage 12.02 V"}, {-1.25, "Battery voltage 16.00 V"},
                 {-0.5, "Battery voltage -"},       {-5.0, "Battery voltage -"}};
    for (const auto& row : table) {
        page->Chart()->MoveCursor(row.t);
        EXPECT_NE(readout->text().toStdString().find(row.battery), std::string::npos)
            << row.t << ": " << readout->text().toStdString();
    }
}

TEST_F(TrendPageTest, AStalledRunsPlotMovesOnWithoutNewPoints) {
    for (int ago = 400; ago >= 0; ago -= 20)
        Frame(100, 1000, std::chrono::milliseconds(ago));
    page->Redraw();
    const double newest = page->Chart()->Points(0).back().x();
    const std::size_t count = page->Chart()->Points(0).size();
    // No frame for a second: the plot's clock goes on, and the points move left with it.
    const auto until = Clock::now() + std::chrono::milliseconds(1000);
    while (Clock::now() < until) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
    EXPECT_EQ(page->Chart()->Points(0).size(), count);
    EXPECT_LT(page->Chart()->Points(0).back().x(), newest - 0.5);
}

TEST_F(TrendPageTest, AStoppedPlotStandsAtTheStopWhetherSeenOrNot) {
    for (const bool seen : {true, false}) {
        SCOPED_TRACE(seen ? "seen" : "on another page");
        page->SetPacket(packet.get(), folder.Path());
        page->setVisible(seen);
        for (int ago = 900; ago >= 600; ago -= 20)
            Frame(100, 1000, std::chrono::milliseconds(ago));
        page->Stopped(Clock::now() - std::chrono::milliseconds(500));
        QThread::msleep(150);
        page->show();
        QApplication::processEvents();
        page->Redraw();
        // The newest frame came 100 ms before the stop, and stays there.
        const double column = page->Span() / page->Chart()->Columns() + 0.01;
        const double newest = page->Chart()->Points(0).back().x();
        EXPECT_NEAR(newest, -0.1, column);
        QThread::msleep(150);
        page->Redraw();
        EXPECT_EQ(page->Chart()->Points(0).back().x(), newest);
        // The next run's first frame sets the clock going again.
        Frame(200, 1000);
        page->Redraw();
        EXPECT_LT(page->Chart()->Points(0).front().x(), -0.85);
    }
}

} // namespace
