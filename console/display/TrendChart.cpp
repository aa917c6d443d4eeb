#include "console/display/TrendChart.h"

#include <QChart>
#include <QGraphicsLayout>
#include <QGraphicsLineItem>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMouseEvent>
#include <QScatterSeries>
#include <QValueAxis>
#include <QWheelEvent>

#include <algorithm>
#include <array>

namespace console {

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Dark enough to read on white, far enough apart to tell twelve of them.
const std::array<QColor, 12> kColours = {
    QColor(31, 119, 180),  QColor(44, 160, 44),   QColor(148, 103, 189), QColor(140, 86, 75),
    QColor(227, 119, 194), QColor(127, 127, 127), QColor(188, 189, 34),  QColor(23, 190, 207),
    QColor(255, 127, 14),  QColor(0, 0, 128),     QColor(0, 100, 0),     QColor(128, 0, 128)};

} // namespace

const QColor TrendChart::kWarning(214, 39, 40);

TrendChart::TrendChart(QWidget* parent) : QChartView(new QChart(), parent) {
    chart()->legend()->setAlignment(Qt::AlignBottom);
    chart()->setMargins(QMargins(4, 4, 4, 4));
    chart()->layout()->setContentsMargins(0, 0, 0, 0);
    time_ = new QValueAxis(chart());
    time_->setObjectName("TimeAxis");
    time_->setLabelFormat("%.1f");
    chart()->addAxis(time_, Qt::AlignBottom);
    cursorLine_ = new QGraphicsLineItem(chart());
    cursorLine_->setPen(QPen(Qt::black, 1, Qt::DashLine));
    cursorLine_->setZValue(100);
    cursorLine_->hide();
    setMouseTracking(true);
    setRenderHint(QPainter::Antialiasing, false);
}

void TrendChart::SetSeries(const std::vector<Series>& series) {
    for (QLineSeries* line : lines_)
        chart()->removeSeries(line);
    for (QLineSeries* head : heads_)
        chart()->removeSeries(head);
    for (QScatterSeries* dots : warnings_)
        chart()->removeSeries(dots);
    for (QValueAxis* axis : axes_)
        chart()->removeAxis(axis);
    qDeleteAll(lines_);
    qDeleteAll(heads_);
    qDeleteAll(warnings_);
    qDeleteAll(axes_);
    lines_.clear();
    heads_.clear();
    warnings_.clear();
    axes_.clear();
    QFont axisFont = font();
    axisFont.setPointSizeF(std::max(6.0, axisFont.pointSizeF() - 1));
    for (std::size_t i = 0; i < series.size(); ++i) {
        const Series& s = series[i];
        const QColor colour = kColours[i % kColours.size()];
        auto* axis = new QValueAxis();
        axis->setObjectName(QString("ValueAxis%1").arg(i));
        axis->setRange(s.low, s.high);
        axis->setTitleText(Q(s.unit));
        axis->setTickCount(5);
        // Twelve axes share the chart's width: short labels in a small font.
        axis->setLabelFormat("%.4g");
        axis->setLabelsFont(axisFont);
        axis->setTitleFont(axisFont);
        axis->setLabelsColor(colour);
        axis->setLinePenColor(colour);
        axis->setTitleBrush(colour);
        axis->setGridLineVisible(i == 0);
        chart()->addAxis(axis, i % 2 == 0 ? Qt::AlignLeft : Qt::AlignRight);

        auto* line = new QLineSeries();
        line->setObjectName(QString("Series%1").arg(i));
        line->setName(Q(s.unit.empty() ? s.name : s.name + " [" + s.unit + "]"));
        QPen pen(colour, 1);
        // A cosmetic pen is drawn as a plain polyline, not stroked as a path.
        pen.setCosmetic(true);
        line->setPen(pen);
        chart()->addSeries(line);
        line->attachAxis(time_);
        line->attachAxis(axis);

        auto* head = new QLineSeries();
        head->setObjectName(QString("Head%1").arg(i));
        head->setPen(pen);
        chart()->addSeries(head);
        head->attachAxis(time_);
        head->attachAxis(axis);
        for (QLegendMarker* marker : chart()->legend()->markers(head))
            marker->setVisible(false);

        auto* dots = new QScatterSeries();
        dots->setObjectName(QString("Warnings%1").arg(i));
        dots->setColor(kWarning);
        dots->setBorderColor(kWarning);
        dots->setMarkerSize(6);
        chart()->addSeries(dots);
        dots->attachAxis(time_);
        dots->attachAxis(axis);
        // The warning dots need no entry of their own in the legend.
        for (QLegendMarker* marker : chart()->legend()->markers(dots))
            marker->setVisible(false);

        lines_.push_back(line);
        heads_.push_back(head);
        warnings_.push_back(dots);
        axes_.push_back(axis);
    }
    PlaceCursor();
}

namespace {

QList<QPointF> PointList(const std::vector<PlotPoint>& points) {
    QList<QPointF> list;
    list.reserve(static_cast<qsizetype>(points.size()));
    for (const PlotPoint& p : points)
        list.append(QPointF(p.t, p.v));
    return list;
}

} // namespace

void TrendChart::SetPoints(int i, const std::vector<PlotPoint>& points,
                           const std::vector<PlotPoint>& warnings) {
    lines_[static_cast<std::size_t>(i)]->replace(PointList(points));
    SetWarnings(i, warnings);
}

void TrendChart::SetHead(int i, const std::vector<PlotPoint>& points) {
    heads_[static_cast<std::size_t>(i)]->replace(PointList(points));
}

void TrendChart::SetWarnings(int i, const std::vector<PlotPoint>& warnings) {
    warnings_[static_cast<std::size_t>(i)]->replace(PointList(warnings));
}

QList<QPointF> TrendChart::Points(int i) const {
    QList<QPointF> all = lines_[static_cast<std::size_t>(i)]->points();
    QList<QPointF> head = heads_[static_cast<std::size_t>(i)]->points();
    // The head starts at the line's last point.
    if (!all.isEmpty() && !head.isEmpty() && head.front() == all.back())
        head.removeFirst();
    all.append(head);
    return all;
}

void TrendChart::SetTimeRange(double t0, double t1) {
    if (t0 == time_->min() && t1 == time_->max())
        return;
    time_->setRange(t0, t1);
    PlaceCursor();
}

void TrendChart::SetTimeTitle(const QString& title) {
    time_->setTitleText(title);
}

int TrendChart::Columns() const {
    const int width = static_cast<int>(chart()->plotArea().width());
    return width > 0 ? width : std::max(1, this->width());
}

void TrendChart::MoveCursor(double t) {
    cursor_ = t;
    cursorShown_ = true;
    PlaceCursor();
    if (cursorMoved)
        cursorMoved(t);
}

double TrendChart::TimeAt(const QPointF& viewPoint) const {
    const QPointF scenePoint = mapToScene(viewPoint.toPoint());
    const QPointF chartPoint = chart()->mapFromScene(scenePoint);
    const QRectF area = chart()->plotArea();
    if (area.width() <= 0)
        return time_->min();
    return time_->min() +
           (chartPoint.x() - area.left()) / area.width() * (time_->max() - time_->min());
}

void TrendChart::PlaceCursor() {
    const QRectF area = chart()->plotArea();
    const double span = time_->max() - time_->min();
    if (!cursorShown_ || span <= 0 || cursor_ < time_->min() || cursor_ > time_->max()) {
        cursorLine_->hide();
        return;
    }
    const double x = area.left() + (cursor_ - time_->min()) / span * area.width();
    cursorLine_->setLine(x, area.top(), x, area.bottom());
    cursorLine_->show();
}

void TrendChart::mouseMoveEvent(QMouseEvent* event) {
    const double t = TimeAt(event->position());
    if (dragging_) {
        const double shift = dragFrom_ - t;
        const double t0 = time_->min() + shift;
        const double t1 = time_->max() + shift;
        SetTimeRange(t0, t1);
        if (rangeChanged)
            rangeChanged(t0, t1);
    } else if (chart()->plotArea().contains(chart()->mapFromScene(mapToScene(event->pos())))) {
        MoveCursor(t);
    }
    QChartView::mouseMoveEvent(event);
}

void TrendChart::mousePressEvent(QMouseEvent* event) {
    if (zoom_ && event->button() == Qt::LeftButton) {
        dragging_ = true;
        dragFrom_ = TimeAt(event->position());
        setCursor(Qt::ClosedHandCursor);
        return;
    }
    QChartView::mousePressEvent(event);
}

void TrendChart::mouseReleaseEvent(QMouseEvent* event) {
    if (dragging_ && event->button() == Qt::LeftButton) {
        dragging_ = false;
        unsetCursor();
        return;
    }
    QChartView::mouseReleaseEvent(event);
}

void TrendChart::wheelEvent(QWheelEvent* event) {
    if (!zoom_ || event->angleDelta().y() == 0) {
        QChartView::wheelEvent(event);
        return;
    }
    const double about = TimeAt(event->position());
    const double factor = event->angleDelta().y() > 0 ? 0.8 : 1.25;
    const double t0 = about - (about - time_->min()) * factor;
    const double t1 = about + (time_->max() - about) * factor;
    SetTimeRange(t0, t1);
    if (rangeChanged)
        rangeChanged(t0, t1);
    event->accept();
}

void TrendChart::paintEvent(QPaintEvent* event) {
    QChartView::paintEvent(event);
    if (painted)
        painted();
}

void TrendChart::resizeEvent(QResizeEvent* event) {
    QChartView::resizeEvent(event);
    PlaceCursor();
}

} // namespace console
