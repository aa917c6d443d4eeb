/*
 * Shows one recording in a window of its own, with a list of columns to tick, a zoomable chart, a
 * cursor readout and two exports. Open reads the file and hands the recording to the constructor,
 * which works out the axis ranges before it connects any signal. From then on plotted_ and the
 * span t0_ to t1_ are the shared state: ticks change the first and go through RebuildSeries, while
 * zooming or a new frame period changes the second. Both ways end in Redraw, and the CSV export
 * takes its columns and rows from the same state.
 */
#include "console/display/RecordingViewer.h"

#include "console/display/TrendChart.h"
#include "console/messages/MessageList.h"
#include "console/messages/MessageNumbers.h"
#include "console/messages/Text.h"
#include "console/trend/CursorReadout.h"
#include "console/trend/Decimator.h"
#include "console/trend/NameAndUnit.h"
#include "console/trend/RecordingError.h"
#include "console/trend/RecordingExport.h"
#include "platform/Convert.h"
#include "platform/files/Files.h"
#include "platform/qt/QtText.h"
#include "platform/ui/AccessibleName.h"
#include "platform/ui/Dialogs.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <system_error>

namespace console {

using namespace platform;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The digits after the point that a column's values were written with, as the recording keeps
// them (at most 6): what its axis shows. Values in exponent form get the most.
std::vector<int> AxisDecimals(const Recording& recording) {
    std::vector<int> decimals;
    for (int c = 0; c < recording.Columns(); ++c) {
        const int written = recording.Decimals(c);
        // A negative count marks the exponent form. So 2 stays 2, while 8 and -1 both give 6.
        decimals.push_back(written < 0 ? 6 : std::min(written, 6));
    }
    return decimals;
}

// "_Data" + ddmmyyyy + hhnnss, as the data logger names a recording: its start as text.
std::string StartOf(const std::string& path) {
    std::string name = FileNamePart(path);
    if (const auto dot = name.rfind('.'); dot != std::string::npos)
        name.erase(dot);
    // The length is 5 for the prefix, 8 for the date and 6 for the time. With digits alone after
    // the prefix, the stoi calls below cannot throw.
    if (name.size() != 19 || name.compare(0, 5, "_Data") != 0 ||
        name.find_first_not_of("0123456789", 5) != std::string::npos)
        return "";
    auto number = [&name](std::size_t at, std::size_t digits) {
        return std::stoi(name.substr(at, digits));
    };
    const std::chrono::year_month_day date{std::chrono::year(number(9, 4)),
                                           std::chrono::month(static_cast<unsigned>(number(7, 2))),
                                           std::chrono::day(static_cast<unsigned>(number(5, 2)))};
    // The time starts at offset 13, after the prefix and the date: "142530" there reads as
    // 14:25:30. A name with the right shape but an impossible date or time gives an empty text,
    // like any other name.
    const int hour = number(13, 2), minute = number(15, 2), second = number(17, 2);
    if (!date.ok() || hour > 23 || minute > 59 || second > 59)
        return "";
    char time[40];
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", hour, minute, second);
    return DateToStr(date) + " " + time;
}

} // namespace

std::string TRecordingViewer::ErrorText(const MessageList& messages, const std::string& path,
                                        const std::exception& error) {
    return RecordingExport::ErrorText(messages, path, error);
}

TRecordingViewer* TRecordingViewer::Open(QWidget* parent, const MessageList& messages,
                                         const std::string& path) {
    // The optional carries the recording out of the try block. Only a RecordingError becomes a
    // message and a null result; other exceptions pass on to the caller.
    std::optional<Recording> recording;
    try {
        recording = Recording::Read(path);
    } catch (const RecordingError& error) {
        AppDialogs().Message(ErrorText(messages, path, error),
                             console::Text(messages, Msg::RecordingViewer), Dialogs::Icon::Error,
                             Dialogs::Buttons::Ok);
        return nullptr;
    }
    // The viewer deletes itself when closed (WA_DeleteOnClose), so the returned pointer must not
    // be used after that.
    auto* viewer = new TRecordingViewer(parent, messages, path, std::move(*recording));
    viewer->show();
    return viewer;
}

TRecordingViewer::TRecordingViewer(QWidget* parent, const MessageList& messages,
                                   const std::string& path, Recording recording)
    : QMainWindow(parent), messages_(messages), path_(path), recording_(std::move(recording)) {
    setObjectName("RecordingViewer");
    setWindowFlag(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Q(Text(Msg::RecordingViewer) + " - " + FileNamePart(path)));
    resize(1000, 640);

    auto* bar = addToolBar("");
    bar->setMovable(false);
    auto* periodTitle = new QLabel(Q(Text(Msg::FramePeriodMs)), bar);
    periodTitle->setTextFormat(Qt::PlainText);
    bar->addWidget(periodTitle);
    period_ = new QDoubleSpinBox(bar);
    period_->setObjectName("FramePeriod");
    LabelField(periodTitle, period_);
    period_->setDecimals(3);
    // The lowest value stands for a period not known: the axis counts frames then.
    period_->setRange(0, 10000);
    period_->setSpecialValueText("-");
    // The recording keeps seconds and the box shows milliseconds: 0.02 appears as 20. No handler
    // is connected yet, so setting the value here does not count as an entry.
    period_->setValue(recording_.Period().value_or(0) * 1000);
    // The averaging period of a .med is fixed.
    period_->setEnabled(recording_.Type() == Recording::Kind::PerFrame);
    bar->addWidget(period_);
    bar->addSeparator();
    exportCsv_ = new QPushButton(Q(Text(Msg::ExportCsv)), bar);
    exportCsv_->setObjectName("ExportCsv");
    bar->addWidget(exportCsv_);
    exportPng_ = new QPushButton(Q(Text(Msg::ExportPng)), bar);
    exportPng_->setObjectName("ExportPng");
    bar->addWidget(exportPng_);

    auto* central = new QWidget(this);
    auto* layout = new QHBoxLayout(central);
    columns_ = new QListWidget(central);
    columns_->setObjectName("RecordingColumns");
    columns_->setMaximumWidth(220);
    layout->addWidget(columns_);
    auto* right = new QVBoxLayout();
    chart_ = new TrendChart(central);
    chart_->setObjectName("RecordingChart");
    chart_->EnableZoom(true);
    right->addWidget(chart_, 1);
    readout_ = new QLabel(central);
    readout_->setObjectName("RecordingCursor");
    readout_->setTextFormat(Qt::PlainText);
    // Without an explicit minimum, a long readout would keep the window from being made narrower
    // than its text.
    readout_->setMinimumWidth(1);
    right->addWidget(readout_);
    layout->addLayout(right, 1);
    setCentralWidget(central);
    timing_ = new QLabel(this);
    timing_->setObjectName("RecordingTiming");
    timing_->setTextFormat(Qt::PlainText);
    statusBar()->addWidget(timing_, 1);
    ShowTiming();

    // Each column's axis spans what the recording holds.
    for (int c = 0; c < recording_.Columns(); ++c) {
        double low = 0, high = 0;
        // Extremes gives row numbers, not values. A number that is not below Rows() means that no
        // row was found, and the bounds stay at 0.
        if (const auto [lowest, highest] = recording_.Extremes(c, 0, recording_.Rows());
            lowest < recording_.Rows()) {
            low = recording_.Value(c, lowest);
            high = recording_.Value(c, highest);
        }
        // An axis needs some height: a column that holds 5 throughout gets 4 to 6, and one without
        // extremes gets -1 to 1.
        if (low == high) {
            low -= 1;
            high += 1;
        }
        ranges_.emplace_back(low, high);
        // Items are added in column order, so an item's row in the list is its column number. The
        // tick handler and SetPlotted both rely on that.
        auto* item =
            new QListWidgetItem(Q(recording_.Names()[static_cast<std::size_t>(c)]), columns_);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
        plotted_.push_back(c);
    }
    decimals_ = AxisDecimals(recording_);
    t0_ = 0;
    // With one row or none the last row's time is that of row 0; Time(1) then keeps the span one
    // row wide instead of empty.
    t1_ = std::max(recording_.Time(recording_.Rows() > 0 ? recording_.Rows() - 1 : 0),
                   recording_.Time(1));

    connect(columns_, &QListWidget::itemChanged, this, [this] {
        std::vector<int> columns;
        for (int i = 0; i < columns_->count(); ++i)
            if (columns_->item(i)->checkState() == Qt::Checked)
                columns.push_back(i);
        // itemChanged reports other changes of an item too; the chart is rebuilt only when the set
        // of ticked columns differs.
        if (columns != plotted_) {
            plotted_ = columns;
            RebuildSeries();
        }
    });
    connect(period_, &QDoubleSpinBox::valueChanged, this, [this](double ms) {
        // 0 is the mark for an unknown period, not an entry. A value that matches the recording's
        // period is the echo of SetPeriodMs filling the box, and needs no second pass.
        if (ms > 0 && std::fabs(recording_.Period().value_or(0) * 1000 - ms) > 1e-9)
            SetPeriodMs(ms);
    });
    connect(exportCsv_, &QPushButton::clicked, this, [this] {
        if (const auto file = AppDialogs().SaveFile(Text(Msg::ExportCsv), "CSV (*.csv)",
                                                    Recording::CsvName(path_)))
            ExportCsv(Recording::WithCsvSuffix(*file));
    });
    connect(exportPng_, &QPushButton::clicked, this, [this] {
        if (const auto file = AppDialogs().SaveFile(Text(Msg::ExportPng), "PNG (*.png)", ""))
            ExportPng(*file);
    });
    chart_->rangeChanged = [this](double t0, double t1) {
        t0_ = t0;
        t1_ = t1;
        Redraw();
    };
    chart_->cursorMoved = [this](double t) { ShowCursor(t); };
    // Comes last because it reads plotted_, ranges_, decimals_ and the span, all filled above.
    RebuildSeries();
}

std::string TRecordingViewer::Text(int n) const {
    // The qualification is needed: a plain Text would find this member and not the function.
    return console::Text(messages_, n);
}

// Works through the ticks alone: each one that changes fires itemChanged, whose handler updates
// plotted_ and the chart. Numbers that match no column are ignored.
void TRecordingViewer::SetPlotted(const std::vector<int>& columns) {
    for (int i = 0; i < columns_->count(); ++i) {
        const bool on = std::find(columns.begin(), columns.end(), i) != columns.end();
        columns_->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
}

void TRecordingViewer::SetTimeRange(double t0, double t1) {
    // Written as a negation so that a NaN at either end is refused as well as an empty or reversed
    // span.
    if (!(t1 > t0))
        return;
    t0_ = t0;
    t1_ = t1;
    chart_->SetTimeRange(t0, t1);
    Redraw();
}

std::string TRecordingViewer::TimeTitle() const {
    return RecordingExport::TimeTitle(messages_, recording_);
}

void TRecordingViewer::ShowTiming() {
    chart_->SetTimeTitle(Q(TimeTitle()));
    timing_->setText(Q(recording_.Period() ? std::string() : Text(Msg::FramePeriodUnknown)));
}

// The span in sight is rescaled with the period. Frames 0 to 100 without a period become 0 to 2 s
// at 20 ms, and a change to 40 ms then makes them 0 to 4 s.
void TRecordingViewer::SetPeriodMs(double ms) {
    if (!(ms > 0))
        return;
    // Without a period the axis counts frames: one frame is one unit.
    const double old = recording_.Period().value_or(1);
    // The recording takes the period before the box does, because setValue runs the box's handler
    // at once and that handler compares with the recording.
    recording_.SetPeriod(ms / 1000);
    if (std::fabs(period_->value() - ms) > 1e-9)
        period_->setValue(ms);
    ShowTiming();
    // The same lines stay in sight.
    SetTimeRange(t0_ / old * ms / 1000, t1_ / old * ms / 1000);
}

void TRecordingViewer::RebuildSeries() {
    std::vector<TrendChart::Series> series;
    for (int c : plotted_) {
        const QuantityLabel label = NameAndUnit(recording_.Names()[static_cast<std::size_t>(c)]);
        // The range covers the whole recording, so a column's scale stays the same when others are
        // unticked or the span is zoomed.
        const auto [low, high] = ranges_[static_cast<std::size_t>(c)];
        series.push_back(
            {label.name, label.unit, low, high, decimals_[static_cast<std::size_t>(c)]});
    }
    chart_->SetSeries(series);
    chart_->SetTimeRange(t0_, t1_);
    Redraw();
}

void TRecordingViewer::Redraw() {
    const Recording& data = recording_;
    auto time = [&data](std::size_t i) { return data.Time(i); };
    auto [first, last] = data.RowsWithin(t0_, t1_);
    // The lines run on to the frames just outside the visible span.
    if (first > 0)
        --first;
    // last is one past the final row, so it may reach Rows() but not exceed it. A span that holds
    // rows 10 to 19 comes as 10 and 20, and is drawn from row 9 to row 20.
    if (last < data.Rows())
        ++last;
    std::vector<PlotPoint> points;
    const std::vector<PlotPoint> none;
    for (std::size_t s = 0; s < plotted_.size(); ++s) {
        const int c = plotted_[s];
        // The decimator reads the rows through these lambdas, so no column is copied out first.
        // Its result depends on the span and on the chart's Columns(), which is why a new span
        // needs new points.
        Decimator::MinMaxOf(
            time, [&data, c](std::size_t i) { return data.Value(c, i); },
            [&data, c](std::size_t i, std::size_t j) { return data.Extremes(c, i, j); }, first,
            last, t0_, t1_, chart_->Columns(), points);
        // s is the position among the plotted columns, not the column number; it matches the order
        // in which RebuildSeries handed over the series.
        chart_->SetPoints(static_cast<int>(s), points, none);
    }
}

void TRecordingViewer::ShowCursor(double t) {
    const Recording& data = recording_;
    auto time = [&data](std::size_t i) { return data.Time(i); };
    // Beyond the recording's ends no line is drawn, and nothing is read out.
    const std::size_t at = Decimator::OnLine(
        time, [](std::size_t) { return false; }, 0, data.Rows(), t);
    std::vector<CursorReadout::Entry> entries;
    for (int c : plotted_) {
        const QuantityLabel label = NameAndUnit(data.Names()[static_cast<std::size_t>(c)]);
        // When the cursor is on no row, at is not below Rows(). The test keeps Value from being
        // asked for such a row, and each plotted column still gets its entry, with NaN as the
        // value.
        entries.push_back(
            {label.name, label.unit, at < data.Rows() ? data.Value(c, at) : kNaN, -1});
    }
    readout_->setText(Q(CursorReadout::Text("t =", t, entries)));
}

bool TRecordingViewer::ExportCsv(const std::string& path) {
    // Only rows inside the visible span are written, without the neighbours that Redraw adds for
    // its lines.
    const auto [first, last] = recording_.RowsWithin(t0_, t1_);
    const int error = RecordingExport::WriteCsv(recording_, messages_, path, first, last, plotted_);
    if (error != 0)
        WriteFailed(path, error);
    return error == 0;
}

std::string TRecordingViewer::PictureTitle() const {
    const std::string start = StartOf(path_);
    // A file name that does not follow the logger's pattern stands alone as the title.
    return FileNamePart(path_) + (start.empty() ? "" : "   " + start);
}

bool TRecordingViewer::ExportPng(const std::string& path) {
    if (chart_->SavePng(Q(path), Q(PictureTitle())))
        return true;
    // SavePng tells only whether it succeeded, so the general input/output error stands for the
    // cause in the message.
    WriteFailed(path, EIO);
    return false;
}

void TRecordingViewer::WriteFailed(const std::string& path, int error) {
    AppDialogs().Message(RecordingExport::WriteFailureText(messages_, path, error),
                         Text(Msg::RecordingViewer), Dialogs::Icon::Error, Dialogs::Buttons::Ok);
}

} // namespace console
