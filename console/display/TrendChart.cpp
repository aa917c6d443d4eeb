#include "console/display/TrendChart.h"

#include "console/display/PlotPalette.h"
#include "platform/qt/QtText.h"

#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace console {

using platform::Q;

namespace {

const char kHeadLayer[] = "heads";
// Entries side by side in the legend under the plot.
constexpr int kLegendColumns = 6;
// The smallest picture of the plot, in pixels.
constexpr int kPictureWidth = 1600;
constexpr int kPictureHeight = 900;

// Ticks no closer than the quantity's last digit, so that no two labels read the same.
class FixedTicker : public QCPAxisTicker {
public:
    explicit FixedTicker(int decimals) : finest_(std::pow(10.0, -decimals)) {}

protected:
    double getTickStep(const QCPRange& range) override {
        return std::max(QCPAxisTicker::getTickStep(range), finest_);
    }

private:
    double finest_;
};

QString AxisName(const TrendChart::Series& s) {
    return Q(s.unit.empty() ? s.name : s.name + " [" + s.unit + "]");
}

void Fill(QCPGraph* graph, const std::vector<PlotPoint>& points) {
    QVector<QCPGraphData> data;
    data.reserve(static_cast<qsizetype>(points.size()));
    for (const PlotPoint& p : points)
        data.append(QCPGraphData(p.t, p.v));
    // The points come in time order; they are kept as given.
    graph->data()->set(data, true);
}

} // namespace

const QColor TrendChart::kWarning(214, 39, 40);

TrendChart::TrendChart(QWidget* parent) : QCustomPlot(parent), rect_(axisRect()) {
    // Plain pixels: no antialiasing, lines drawn as polylines, tick labels kept as pixmaps,
    // and a replot paints at once instead of waiting for another turn of the event loop.
    setNotAntialiasedElements(QCP::aeAll);
    setPlottingHints(QCP::phFastPolylines | QCP::phImmediateRefresh | QCP::phCacheLabels);
    // The heads and the cursor change far more often than the rest: they are drawn on top,
    // into a buffer of their own, so that moving them leaves the pixels of the history lines,
    // axes and legend as they are. Two buffers in all, put together at each paint.
    layer("overlay")->setMode(QCPLayer::lmLogical);
    addLayer(kHeadLayer, layer("overlay"), QCustomPlot::limAbove);
    layer(kHeadLayer)->setMode(QCPLayer::lmBuffered);

    xAxis->setNumberFormat("f");
    xAxis->setNumberPrecision(1);
    xAxis2->setVisible(false);
    yAxis->setVisible(false);
    yAxis->grid()->setVisible(false);
    yAxis2->setVisible(false);

    // Entries are put into the legend's grid by place (SetSeries): its own search for a free
    // cell would go over every entry before.
    setAutoAddPlottableToLegend(false);
    // The legend goes under the plot, its entries side by side.
    legend->setVisible(true);
    plotLayout()->addElement(1, 0, legend);
    plotLayout()->setRowStretchFactor(1, 0.001);
    legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    legend->setWrap(kLegendColumns);
    legend->setBorderPen(Qt::NoPen);
    legend->setMargins(QMargins(4, 0, 4, 2));

    cursorLine_ = new QCPItemLine(this);
    cursorLine_->setLayer(kHeadLayer);
    for (QCPItemPosition* end : {cursorLine_->start, cursorLine_->end}) {
        end->setTypeX(QCPItemPosition::ptPlotCoords);
        end->setTypeY(QCPItemPosition::ptAxisRectRatio);
        end->setAxes(xAxis, yAxis);
    }
    cursorLine_->setVisible(false);
    FollowPalette();
    setMouseTracking(true);
    // The plot fills its whole area itself: what lies behind it need not be painted first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TrendChart::~TrendChart() {
    ClearSeries();
}

void TrendChart::ClearSeries() {
    // The legend first, at once: taking its entries one by one lays it out again each time.
    legend->clear();
    // QCustomPlot keeps plain lists: taken from the front, each series costs the same.
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        removeGraph(lines_[i]);
        removeGraph(heads_[i]);
        removeGraph(warnings_[i]);
    }
    for (QCPAxis* axis : axes_)
        rect_->removeAxis(axis);
    lines_.clear();
    heads_.clear();
    warnings_.clear();
    axes_.clear();
}

void TrendChart::SetSeries(const std::vector<Series>& series) {
    ClearSeries();
    series_ = series;
    QFont axisFont = font();
    axisFont.setPointSizeF(std::max(6.0, axisFont.pointSizeF() - 1));
    for (std::size_t i = 0; i < series.size(); ++i) {
        const Series& s = series[i];
        QCPAxis* axis = rect_->addAxis(i % 2 == 0 ? QCPAxis::atLeft : QCPAxis::atRight);
        axis->setObjectName(QString("ValueAxis%1").arg(i));
        const int decimals = std::clamp(s.decimals, 0, 9);
        axis->setTicker(QSharedPointer<QCPAxisTicker>(new FixedTicker(decimals)));
        axis->ticker()->setTickCount(5);
        axis->setRange(s.low, s.high);
        axis->setLabel(Q(s.unit));
        axis->setNumberFormat("f");
        axis->setNumberPrecision(decimals);
        // Twelve axes share the plot's width: short labels in a small font.
        axis->setTickLabelFont(axisFont);
        axis->setLabelFont(axisFont);
        axis->grid()->setVisible(i == 0);
        axes_.push_back(axis);
    }
    // The legend entries come after the axes: QCustomPlot finds the axis rectangle of a new
    // axis by going over the whole layout, the legend's entries included.
    for (std::size_t i = 0; i < series.size(); ++i) {
        const Series& s = series[i];
        QCPAxis* axis = axes_[i];
        setCurrentLayer("main");
        QCPGraph* line = addGraph(xAxis, axis);
        line->setObjectName(QString("Series%1").arg(i));
        line->setName(AxisName(s));
        // The points come cut down to the pixel columns already; NaNs break the line.
        line->setAdaptiveSampling(false);
        const int entry = static_cast<int>(i);
        legend->addElement(entry / kLegendColumns, entry % kLegendColumns,
                           new QCPPlottableLegendItem(legend, line));

        QCPGraph* dots = addGraph(xAxis, axis);
        dots->setObjectName(QString("Warnings%1").arg(i));
        dots->setPen(QPen(kWarning));
        dots->setLineStyle(QCPGraph::lsNone);
        dots->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, kWarning, kWarning, 6));

        // Made on its layer: moving it there later would search the main layer's list.
        setCurrentLayer(kHeadLayer);
        QCPGraph* head = addGraph(xAxis, axis);
        head->setObjectName(QString("Head%1").arg(i));
        head->setAdaptiveSampling(false);

        lines_.push_back(line);
        heads_.push_back(head);
        warnings_.push_back(dots);
    }
    setCurrentLayer("main");
    FollowPalette();
    PlaceCursor();
    // The axes take their room now, so that Columns() tells the width the data are cut to.
    updateLayout();
    Changed();
}

QSize TrendChart::minimumSizeHint() const {
    return QSize(200, 150);
}

bool TrendChart::SavePng(const QString& path, const QString& title) {
    auto* heading = new QCPTextElement(this, title, QFont(font().family(), 11, QFont::Bold));
    heading->setObjectName("PictureTitle");
    plotLayout()->insertRow(0);
    plotLayout()->addElement(0, 0, heading);
    plotLayout()->setRowStretchFactor(0, 0.001);
    for (std::size_t i = 0; i < axes_.size(); ++i)
        axes_[i]->setLabel(AxisName(series_[i]));
    // Named axes are wider than the window's: the picture gets room for a plot between them.
    const bool saved =
        savePng(path, std::max(width(), kPictureWidth), std::max(height(), kPictureHeight));
    for (std::size_t i = 0; i < axes_.size(); ++i)
        axes_[i]->setLabel(Q(series_[i].unit));
    plotLayout()->remove(heading);
    plotLayout()->simplify();
    Changed();
    return saved;
}

void TrendChart::SetPoints(int i, const std::vector<PlotPoint>& points,
                           const std::vector<PlotPoint>& warnings) {
    Fill(lines_[static_cast<std::size_t>(i)], points);
    SetWarnings(i, warnings);
}

void TrendChart::SetHead(int i, const std::vector<PlotPoint>& points) {
    Fill(heads_[static_cast<std::size_t>(i)], points);
    // Unless the whole plot is drawn anyway, only the heads' buffer is drawn again.
    if (mReplotQueued || headsQueued_)
        return;
    headsQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            headsQueued_ = false;
            if (!mReplotQueued)
                RedrawHeads();
        },
        Qt::QueuedConnection);
}

void TrendChart::RedrawHeads() {
    if (hasInvalidatedPaintBuffers()) {
        replot();
        return;
    }
    // The heads lie between the last complete column and the right edge; the widget is
    // repainted there only, where they are now and where they were.
    const QRect area = rect_->rect();
    int left = area.right();
    for (const QCPGraph* head : heads_)
        if (!head->data()->isEmpty())
            left = std::min(left,
                            static_cast<int>(xAxis->coordToPixel(head->data()->constBegin()->key)));
    const int from = std::max(area.left(), std::min(left, headsLeft_) - 2);
    headsLeft_ = left;
    // The layer's own redraw asks to repaint the whole widget: that is held back.
    setAttribute(Qt::WA_UpdatesDisabled, true);
    layer(kHeadLayer)->replot();
    setAttribute(Qt::WA_UpdatesDisabled, false);
    update(QRect(QPoint(from, area.top() - 2), QPoint(area.right() + 2, area.bottom() + 2)));
}

void TrendChart::SetWarnings(int i, const std::vector<PlotPoint>& warnings) {
    Fill(warnings_[static_cast<std::size_t>(i)], warnings);
    Changed();
}

QList<QPointF> TrendChart::PointsOf(const QCPGraph* graph) {
    QList<QPointF> points;
    points.reserve(graph->data()->size());
    for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it)
        points.append(QPointF(it->key, it->value));
    return points;
}

QList<QPointF> TrendChart::Points(int i) const {
    QList<QPointF> all = PointsOf(lines_[static_cast<std::size_t>(i)]);
    QList<QPointF> head = PointsOf(heads_[static_cast<std::size_t>(i)]);
    // The head starts at the line's last point.
    if (!all.isEmpty() && !head.isEmpty() && head.front() == all.back())
        head.removeFirst();
    all.append(head);
    return all;
}

void TrendChart::SetTimeRange(double t0, double t1) {
    if (t0 == xAxis->range().lower && t1 == xAxis->range().upper)
        return;
    xAxis->setRange(t0, t1);
    PlaceCursor();
    Changed();
}

void TrendChart::SetTimeTitle(const QString& title) {
    xAxis->setLabel(title);
    Changed();
}

int TrendChart::Columns() const {
    const int width = rect_->width();
    return width > 0 ? width : std::max(1, this->width());
}

void TrendChart::MoveCursor(double t) {
    cursor_ = t;
    cursorShown_ = true;
    PlaceCursor();
    // Only the buffer of the heads and the cursor is drawn again.
    if (!mReplotQueued)
        layer(kHeadLayer)->replot();
    if (cursorMoved)
        cursorMoved(t);
}

void TrendChart::Changed() {
    replot(QCustomPlot::rpQueuedReplot);
}

double TrendChart::TimeAt(const QPointF& point) const {
    return xAxis->pixelToCoord(point.x());
}

void TrendChart::PlaceCursor() {
    const QCPRange range = xAxis->range();
    const bool shown =
        cursorShown_ && range.size() > 0 && cursor_ >= range.lower && cursor_ <= range.upper;
    cursorLine_->setVisible(shown);
    if (shown) {
        cursorLine_->start->setCoords(cursor_, 0);
        cursorLine_->end->setCoords(cursor_, 1);
    }
}

void TrendChart::mouseMoveEvent(QMouseEvent* event) {
    const double t = TimeAt(event->position());
    if (dragging_) {
        const double shift = dragFrom_ - t;
        const double t0 = xAxis->range().lower + shift;
        const double t1 = xAxis->range().upper + shift;
        SetTimeRange(t0, t1);
        if (rangeChanged)
            rangeChanged(t0, t1);
    } else if (rect_->rect().contains(event->pos())) {
        MoveCursor(t);
    }
    QCustomPlot::mouseMoveEvent(event);
}

void TrendChart::mousePressEvent(QMouseEvent* event) {
    if (zoom_ && event->button() == Qt::LeftButton) {
        dragging_ = true;
        dragFrom_ = TimeAt(event->position());
        setCursor(Qt::ClosedHandCursor);
        return;
    }
    QCustomPlot::mousePressEvent(event);
}

void TrendChart::mouseReleaseEvent(QMouseEvent* event) {
    if (dragging_ && event->button() == Qt::LeftButton) {
        dragging_ = false;
        unsetCursor();
        return;
    }
    QCustomPlot::mouseReleaseEvent(event);
}

void TrendChart::wheelEvent(QWheelEvent* event) {
    if (!zoom_ || event->angleDelta().y() == 0) {
        QCustomPlot::wheelEvent(event);
        return;
    }
    const double about = TimeAt(event->position());
    const double factor = event->angleDelta().y() > 0 ? 0.8 : 1.25;
    const double t0 = about - (about - xAxis->range().lower) * factor;
    const double t1 = about + (xAxis->range().upper - about) * factor;
    SetTimeRange(t0, t1);
    if (rangeChanged)
        rangeChanged(t0, t1);
    event->accept();
}

void TrendChart::FollowPalette() {
    const QColor ground = palette().color(QPalette::Base);
    const QColor ink = palette().color(QPalette::Text);
    setBackground(ground);
    legend->setBrush(ground);
    legend->setTextColor(ink);
    xAxis->setBasePen(QPen(ink));
    xAxis->setTickPen(QPen(ink));
    xAxis->setSubTickPen(QPen(ink));
    xAxis->setTickLabelColor(ink);
    xAxis->setLabelColor(ink);
    cursorLine_->setPen(QPen(ink, 1, Qt::DashLine));
    // The series' colours are made for a light ground; on a dark one they are lightened.
    const bool dark = ground.lightnessF() < 0.5;
    for (std::size_t i = 0; i < axes_.size(); ++i) {
        const QColor colour =
            dark ? PlotPalette::ForText(PlotPalette::Colour(i), ground) : PlotPalette::Colour(i);
        const QColor text = PlotPalette::ForText(colour, ground);
        QCPAxis* axis = axes_[i];
        axis->setTickLabelColor(text);
        axis->setLabelColor(text);
        axis->setBasePen(QPen(colour));
        axis->setTickPen(QPen(colour));
        axis->setSubTickPen(QPen(colour));
        lines_[i]->setPen(QPen(colour, 1));
        heads_[i]->setPen(QPen(colour, 1));
    }
}

void TrendChart::changeEvent(QEvent* event) {
    QCustomPlot::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        FollowPalette();
        Changed();
    }
}

void TrendChart::resizeEvent(QResizeEvent* event) {
    QCustomPlot::resizeEvent(event);
    updateLayout();
}

void TrendChart::paintEvent(QPaintEvent* event) {
    QCustomPlot::paintEvent(event);
    if (painted)
        painted();
}

} // namespace console
