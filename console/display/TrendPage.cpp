/*
 * Samples a packet's quantities into a time buffer and draws the chosen ones as curves that move
 * left as time passes, the time axis ending at 0 on the right. SetPacket starts afresh with a new
 * buffer and clock origin; Accept then adds one frame per call and arms a timer, so that many
 * frames share one Redraw. Redraw cuts the buffer down to pixel columns and hands the chart a line
 * of finished columns and a short head. Buffer times are seconds since origin_, while the chart
 * and cursor use times relative to drawnEdge_.
 */
#include "console/display/TrendPage.h"

#include "console/display/TrendChart.h"
#include "console/live/PacchettoCons.h"
#include "console/live/Variabile.h"
#include "console/messages/MessageList.h"
#include "console/messages/MessageNumbers.h"
#include "console/messages/Text.h"
#include "console/trend/CursorReadout.h"
#include "console/trend/NameAndUnit.h"
#include "console/trend/TrendChoice.h"
#include "platform/qt/QtText.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace console {

using platform::Q;

namespace {

// Unequal to everything, itself included: as drawnEdge_ it forces a full drawing, and in a frame
// it stands for a value that could not be read.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

TTrendPage::TTrendPage(QWidget* parent, const MessageList* messages)
    : QWidget(parent), messages_(messages), drawnEdge_(kNaN), drawnLatest_(kNaN) {
    setObjectName("Trend");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    auto* side = new QVBoxLayout();
    quantitiesTitle_ = new QLabel(this);
    quantitiesTitle_->setTextFormat(Qt::PlainText);
    side->addWidget(quantitiesTitle_);
    quantities_ = new QListWidget(this);
    quantities_->setObjectName("TrendQuantities");
    quantities_->setMaximumWidth(220);
    side->addWidget(quantities_, 1);
    spanTitle_ = new QLabel(this);
    spanTitle_->setTextFormat(Qt::PlainText);
    side->addWidget(spanTitle_);
    spanChoice_ = new QComboBox(this);
    spanChoice_->setObjectName("TrendSpan");
    for (int seconds : TrendSpan::Choices())
        spanChoice_->addItem(QString::number(seconds), seconds);
    // Chosen before the signal is connected below: SetSpan uses chart_, which does not exist yet.
    spanChoice_->setCurrentIndex(spanChoice_->findData(static_cast<int>(span_.Seconds())));
    side->addWidget(spanChoice_);
    pause_ = new QToolButton(this);
    pause_->setObjectName("TrendPause");
    pause_->setCheckable(true);
    pause_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    pause_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    side->addWidget(pause_);
    layout->addLayout(side);

    auto* main = new QVBoxLayout();
    chart_ = new TrendChart(this);
    chart_->setObjectName("TrendChart");
    main->addWidget(chart_, 1);
    readout_ = new QLabel(this);
    readout_->setObjectName("TrendCursor");
    readout_->setTextFormat(Qt::PlainText);
    // An explicit minimum keeps a long read-out from forcing the window to the width of its text.
    readout_->setMinimumWidth(1);
    main->addWidget(readout_);
    layout->addLayout(main, 1);

    redrawTimer_ = new QTimer(this);
    redrawTimer_->setSingleShot(true);
    connect(redrawTimer_, &QTimer::timeout, this, [this] { Redraw(); });
    // A stalled run draws no new points, but the time goes on: the gap shows as it grows.
    stallTimer_ = new QTimer(this);
    stallTimer_->setInterval(kStallRedrawMs);
    connect(stallTimer_, &QTimer::timeout, this, [this] {
        // Counted from the arrival of the last frame: while frames keep coming, Accept does the
        // drawing and this timer adds none.
        const auto since = std::chrono::steady_clock::now() - lastFrame_;
        if (!paused_ && isVisible() && since >= std::chrono::milliseconds(kStallRedrawMs))
            Redraw();
    });
    connect(pause_, &QToolButton::toggled, this, [this](bool on) { SetPaused(on); });
    connect(spanChoice_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            SetSpan(spanChoice_->itemData(index).toInt());
    });
    connect(quantities_, &QListWidget::itemChanged, this, [this] {
        if (filling_)
            return;
        std::vector<int> chosen;
        for (int i = 0; i < quantities_->count(); ++i)
            if (quantities_->item(i)->checkState() == Qt::Checked)
                chosen.push_back(i);
        // The list's rows are the packet's quantity indices, so the checked rows can be passed on
        // as they are.
        SetChosen(chosen);
    });
    chart_->cursorMoved = [this](double t) { ShowCursor(t); };
    chart_->SetTimeRange(span_.Start(), 0);
    ApplyMessages();
}

TTrendPage::~TTrendPage() = default;

std::string TTrendPage::Text(int n) const {
    return messages_ ? console::Text(*messages_, n) : console::Text(MessageList(), n);
}

// Writes to the labels, the button and the chart, so the constructor calls it last, once they all
// exist.
void TTrendPage::ApplyMessages() {
    quantitiesTitle_->setText(Q(Text(Msg::TrendQuantities)));
    spanTitle_->setText(Q(Text(Msg::TrendSpan)));
    pause_->setText(Q(Text(paused_ ? Msg::TrendResume : Msg::TrendPause)));
    chart_->SetTimeTitle(Q(Text(Msg::TrendTimeAxis)));
}

void TTrendPage::SetPacket(const PacchettoCons* packet, const std::string& startFolder) {
    // The pointer is kept and read by later calls, so the packet must stay valid until another
    // one, or null, is set here.
    packet_ = packet;
    startFolder_ = startFolder;
    ranges_.clear();
    chosen_.clear();
    buffer_.reset();
    // Redraw resets the decimation only when the column width or the choice differs; with both
    // unchanged, columns of the previous buffer would otherwise live on.
    decimation_.Reset(1, {});
    drawnColumns_.clear();
    drawnEdge_ = kNaN;
    drawnLatest_ = kNaN;
    origin_ = std::chrono::steady_clock::now();
    if (packet_) {
        const int count = packet_->QuantityCount();
        buffer_ = std::make_unique<TrendBuffer>(count, TrendSpan::kLongest + 1);
        frame_.assign(static_cast<std::size_t>(count), kNaN);
        std::vector<std::string> names;
        std::vector<bool> shown;
        for (int i = 0; i < count; ++i) {
            const Variabile* q = packet_->QuantityAt(i);
            // Indexed by quantity, not by series: series s on the chart belongs to quantity
            // chosen_[s], whose range is ranges_[chosen_[s]].
            ranges_.emplace_back(q->Min(), q->Max());
            names.push_back(q->Name());
            shown.push_back(packet_->IsShown(i) != 0);
        }
        chosen_ = TrendChoice::Chosen(names, shown, TrendChoice(startFolder_).Load());
    }
    FillQuantityList();
    RebuildSeries();
}

// Takes over the packet's shown flags as long as no choice is saved for the start folder; a saved
// one wins. An unchanged selection returns early, which spares the rebuilding of list and chart.
void TTrendPage::FollowShown() {
    if (!packet_ || TrendChoice(startFolder_).Load())
        return;
    std::vector<std::string> names;
    std::vector<bool> flags;
    for (int i = 0; i < packet_->QuantityCount(); ++i) {
        names.push_back(packet_->QuantityAt(i)->Name());
        flags.push_back(packet_->IsShown(i) != 0);
    }
    const std::vector<int> shown = TrendChoice::Chosen(names, flags, std::nullopt);
    if (shown == chosen_)
        return;
    chosen_ = shown;
    FillQuantityList();
    RebuildSeries();
}

void TTrendPage::FillQuantityList() {
    // Setting an item's flags or check state emits itemChanged; without this guard the handler
    // would call SetChosen with a half-filled list and save that.
    filling_ = true;
    quantities_->clear();
    if (packet_)
        for (int i = 0; i < packet_->QuantityCount(); ++i) {
            auto* item = new QListWidgetItem(Q(packet_->QuantityAt(i)->Name()), quantities_);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            const bool chosen = std::find(chosen_.begin(), chosen_.end(), i) != chosen_.end();
            item->setCheckState(chosen ? Qt::Checked : Qt::Unchecked);
        }
    filling_ = false;
}

// Keeps the given order and drops indices the packet does not have: with three quantities, {0, 5,
// 2} becomes {0, 2}. The choice is saved by name, and once saved it stops FollowShown from
// changing the selection.
void TTrendPage::SetChosen(const std::vector<int>& chosen) {
    if (!packet_)
        return;
    chosen_.clear();
    std::vector<std::string> names;
    for (int i : chosen)
        if (i >= 0 && i < packet_->QuantityCount()) {
            chosen_.push_back(i);
            names.push_back(packet_->QuantityAt(i)->Name());
        }
    // A choice that cannot be saved still holds for this run.
    TrendChoice(startFolder_).Save(names);
    FillQuantityList();
    RebuildSeries();
}

// chosen_ is filled only while a packet is set, so the loop needs no null check of its own. The
// new graphs start empty; clearing drawnEdge_ before Redraw makes it send whole lines and not just
// heads.
void TTrendPage::RebuildSeries() {
    std::vector<TrendChart::Series> series;
    for (int q : chosen_) {
        const QuantityLabel label = NameAndUnit(packet_->QuantityAt(q)->Name());
        const TrendRange& range = ranges_[static_cast<std::size_t>(q)];
        series.push_back({label.name, label.unit, range.AxisLow(), range.AxisHigh(),
                          std::max(0, packet_->DecimalsAt(q))});
    }
    chart_->SetSeries(series);
    drawnEdge_ = kNaN;
    Redraw();
}

double TTrendPage::Seconds(std::chrono::steady_clock::time_point when) const {
    return std::chrono::duration<double>(when - origin_).count();
}

void TTrendPage::Accept(std::chrono::steady_clock::time_point when) {
    if (!packet_ || !buffer_)
        return;
    for (int i = 0; i < packet_->QuantityCount(); ++i) {
        // A value that throws becomes NaN for this quantity alone; the rest of the frame is still
        // recorded.
        try {
            frame_[static_cast<std::size_t>(i)] =
                static_cast<double>(packet_->QuantityAt(i)->Value());
        } catch (const std::exception&) {
            frame_[static_cast<std::size_t>(i)] = kNaN;
        }
    }
    // A new run's first frame: the clock goes on again.
    stopped_ = false;
    lastFrame_ = std::chrono::steady_clock::now();
    if (!stallTimer_->isActive())
        stallTimer_->start();
    // Stored even while paused or hidden, so that resuming or showing the page can draw what came
    // in meanwhile.
    buffer_->Add(Seconds(when), frame_);
    // A redraw already pending reads the buffer when it fires and so covers this frame too.
    if (paused_ || !isVisible() || redrawTimer_->isActive())
        return;
    // Only the rest of the interval is waited for: 30 ms after the last drawing the wait is
    // kRedrawMs - 30, and after a long break it is negative and cut to 0.
    const auto since = std::chrono::steady_clock::now() - lastRedraw_;
    const int wait =
        kRedrawMs -
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
    redrawTimer_->start(std::max(0, wait));
}

// Ends the run in the buffer and freezes the clock at the stop, so that later redraws do not push
// the curves further left. A pending redraw is dropped because the page is drawn here, or in
// showEvent if it is hidden.
void TTrendPage::Stopped(std::chrono::steady_clock::time_point when) {
    if (!buffer_)
        return;
    buffer_->Break();
    stopped_ = true;
    stoppedAt_ = Seconds(when);
    redrawTimer_->stop();
    stallTimer_->stop();
    if (isVisible())
        Redraw();
}

void TTrendPage::SetPaused(bool paused) {
    if (paused == paused_)
        return;
    // Must be set before setChecked: that emits toggled, which calls this method again, and the
    // nested call returns at the check above.
    paused_ = paused;
    if (pause_->isChecked() != paused)
        pause_->setChecked(paused);
    pause_->setText(Q(Text(paused_ ? Msg::TrendResume : Msg::TrendPause)));
    if (paused_)
        redrawTimer_->stop();
    else
        Redraw();
}

// Also brings the combo box into line when called from elsewhere. Setting its index calls this
// method once more, but the index then matches and the recursion ends. A span that is not in the
// list leaves the box as it was.
void TTrendPage::SetSpan(double seconds) {
    span_.Set(seconds);
    const int index = spanChoice_->findData(static_cast<int>(span_.Seconds()));
    if (index >= 0 && index != spanChoice_->currentIndex())
        spanChoice_->setCurrentIndex(index);
    chart_->SetTimeRange(span_.Start(), 0);
    Redraw();
}

void TTrendPage::Redraw() {
    lastRedraw_ = std::chrono::steady_clock::now();
    // A paused plot stays at the moment of the pause: nothing newer is drawn.
    if (!paused_)
        now_ = stopped_ ? stoppedAt_ : Seconds(lastRedraw_);
    chart_->SetTimeRange(span_.Start(), 0);
    // Seconds per pixel column. For example, 60 s over 600 columns gives 0.1 s; at now_ = 12.34
    // the edge below is then 12.4 and stays there until now_ passes it.
    const double width = span_.Seconds() / chart_->Columns();
    bool whole = false;
    if (width != decimation_.Width() || chosen_ != decimation_.Quantities()) {
        decimation_.Reset(width, chosen_);
        drawnColumns_.clear();
        whole = true;
    }
    if (buffer_)
        decimation_.Update(*buffer_, now_ - TrendSpan::kLongest);
    // The right edge moves on by whole columns: between two steps the drawn columns stand
    // still, and only the newest one is drawn again.
    const double edge = std::ceil(now_ / width) * width;
    if (edge != drawnEdge_)
        whole = true;
    // Kept for ShowCursor as well, which needs the edge of this drawing to turn an axis time into
    // a buffer time.
    drawnEdge_ = edge;
    headWarnings_.resize(chosen_.size(), false);
    // A column that is complete now was drawn as the newest one: it goes into the line.
    drawnColumns_.resize(chosen_.size(), 0);
    for (std::size_t s = 0; s < chosen_.size(); ++s)
        if (decimation_.ColumnCount(s) != drawnColumns_[s]) {
            whole = true;
            drawnColumns_[s] = decimation_.ColumnCount(s);
        }
    for (std::size_t s = 0; s < chosen_.size(); ++s) {
        // The shift by -edge puts the right edge at 0 on the axis. The last argument asks for the
        // finished columns too, which are not needed when only the head moves.
        bool linked = decimation_.Split(s, edge + span_.Start(), now_, -edge, complete_, open_,
                                        whole || headWarnings_[s]);
        const TrendRange& range = ranges_[static_cast<std::size_t>(chosen_[s])];
        auto addWarnings = [&range](const std::vector<PlotPoint>& points, std::size_t from,
                                    std::vector<PlotPoint>& out) {
            // The dot is placed at the clamped value, not at the value itself.
            for (std::size_t k = from; k < points.size(); ++k)
                if (range.Outside(points[k].v))
                    out.push_back({points[k].t, range.Clamp(points[k].v)});
        };
        std::vector<PlotPoint> warnings;
        std::vector<PlotPoint> headWarnings;
        // The head's first point may be the line's last: its dot comes with the line's.
        addWarnings(open_, linked ? 1 : 0, headWarnings);
        // Line and head share one graph of dots, which is replaced as a whole. It must be renewed
        // when the head has dots now, and also when it had some last time that may have to go.
        const bool warningsChanged = !headWarnings.empty() || headWarnings_[s];
        // The first split left out the finished columns, but their dots are needed now, so it is
        // done again in full.
        if (warningsChanged && !whole && !headWarnings_[s])
            linked = decimation_.Split(s, edge + span_.Start(), now_, -edge, complete_, open_);
        if (whole || warningsChanged)
            addWarnings(complete_, 0, warnings);
        // The head's dots go last to keep time order: the chart takes the points as already
        // sorted.
        warnings.insert(warnings.end(), headWarnings.begin(), headWarnings.end());
        if (whole)
            chart_->SetPoints(static_cast<int>(s), complete_, warnings);
        else if (warningsChanged)
            chart_->SetWarnings(static_cast<int>(s), warnings);
        chart_->SetHead(static_cast<int>(s), open_);
        headWarnings_[s] = !headWarnings.empty();
    }
    drawnLatest_ = kNaN;
    if (buffer_)
        for (std::size_t i = buffer_->Size(); i > 0; --i)
            if (buffer_->Time(i - 1) <= now_) {
                // The newest frame not later than now_; during a pause the buffer may hold later
                // ones, which are passed over.
                drawnLatest_ = buffer_->Time(i - 1);
                break;
            }
    // The cursor stays at its place on the axis while the curves move under it, so its values are
    // read again. An empty read-out means there is none to refresh, and a cursor left of a
    // shortened span is passed over.
    if (chart_->CursorTime() >= span_.Start() && !readout_->text().isEmpty())
        ShowCursor(chart_->CursorTime());
}

// Here t is an axis time: with the drawn edge at 12.4, t = -2 means 10.4 in the buffer. When no
// frame is found, the names are still listed, each with NaN as its value.
void TTrendPage::ShowCursor(double t) {
    std::vector<CursorReadout::Entry> entries;
    const TrendBuffer* buffer = buffer_.get();
    // Only what the last drawing showed.
    const std::size_t at =
        buffer ? CursorReadout::Frame(*buffer, drawnEdge_, now_, t) : std::size_t{0};
    const bool found = buffer && at < buffer->Size();
    for (int q : chosen_) {
        const QuantityLabel label = NameAndUnit(packet_->QuantityAt(q)->Name());
        entries.push_back(
            {label.name, label.unit, found ? buffer->Value(q, at) : kNaN, packet_->DecimalsAt(q)});
    }
    readout_->setText(Q(CursorReadout::Text("t =", t, entries)));
}

void TTrendPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Accept arms no redraw while the page is hidden, so the chart catches up here.
    Redraw();
}

} // namespace console
