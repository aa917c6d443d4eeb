#pragma once

#include "console/trend/Decimator.h"

#include <QChartView>

#include <functional>
#include <string>
#include <vector>

class QGraphicsLineItem;
class QLineSeries;
class QScatterSeries;
class QValueAxis;

namespace console {

// One chart of several series against time, each series on an axis of its own (alternately
// left and right, in the series' colour), values beyond a series' range marked by a second
// series of warning dots, and a vertical cursor that follows the mouse. With zooming on, the
// wheel zooms the time axis about the mouse and a drag pans it.
class TrendChart : public QChartView {
public:
    struct Series {
        std::string name;
        std::string unit;
        double low;
        double high;
    };
    static const QColor kWarning;

    explicit TrendChart(QWidget* parent);

    void SetSeries(const std::vector<Series>& series);
    int SeriesCount() const { return static_cast<int>(lines_.size()); }
    QLineSeries* Line(int i) const { return lines_[static_cast<std::size_t>(i)]; }
    // The newest part of series i, drawn apart so that a new value repaints only its corner.
    QLineSeries* Head(int i) const { return heads_[static_cast<std::size_t>(i)]; }
    QScatterSeries* Warnings(int i) const { return warnings_[static_cast<std::size_t>(i)]; }
    // Every point of series i: its line, then its head.
    QList<QPointF> Points(int i) const;
    QValueAxis* ValueAxis(int i) const { return axes_[static_cast<std::size_t>(i)]; }
    QValueAxis* TimeAxis() const { return time_; }

    void SetPoints(int i, const std::vector<PlotPoint>& points,
                   const std::vector<PlotPoint>& warnings);
    void SetHead(int i, const std::vector<PlotPoint>& points);
    void SetWarnings(int i, const std::vector<PlotPoint>& warnings);
    void SetTimeRange(double t0, double t1);
    void SetTimeTitle(const QString& title);
    // Pixel columns of the plot area: what the data are cut down to.
    int Columns() const;

    void EnableZoom(bool on) { zoom_ = on; }
    // Asked when zooming or panning moved the time axis.
    std::function<void(double, double)> rangeChanged;
    // Asked when the cursor moved to a time.
    std::function<void(double)> cursorMoved;
    // Asked after every paint of the chart.
    std::function<void()> painted;

    // Puts the cursor at time t, as a mouse over the plot would.
    void MoveCursor(double t);
    double CursorTime() const { return cursor_; }

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double TimeAt(const QPointF& viewPoint) const;
    void PlaceCursor();

    std::vector<QLineSeries*> lines_;
    std::vector<QLineSeries*> heads_;
    std::vector<QScatterSeries*> warnings_;
    std::vector<QValueAxis*> axes_;
    QValueAxis* time_;
    QGraphicsLineItem* cursorLine_;
    double cursor_ = 0;
    bool cursorShown_ = false;
    bool zoom_ = false;
    bool dragging_ = false;
    double dragFrom_ = 0;
};

} // namespace console
