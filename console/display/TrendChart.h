#pragma once

#include "console/trend/Decimator.h"

#include <qcustomplot.h>

#include <functional>
#include <string>
#include <vector>

namespace console {

// One plot of several series against time, each series on an axis of its own (alternately
// left and right, in the series' colour), values beyond a series' range marked by a second
// graph of warning dots, and a vertical cursor that follows the mouse. With zooming on, the
// wheel zooms the time axis about the mouse and a drag pans it. It is given the points to draw
// (already cut down to a few per pixel column) and replots once per turn of the event loop,
// only after something changed.
class TrendChart : public QCustomPlot {
public:
    struct Series {
        std::string name;
        std::string unit;
        double low;
        double high;
        // Digits after the point of the axis' numbers (fixed-point, never an exponent).
        int decimals = 0;
    };
    static const QColor kWarning;

    explicit TrendChart(QWidget* parent);
    // QCustomPlot's own teardown lays the legend out again for every series it takes away.
    ~TrendChart() override;

    // Time and memory grow with the number of series in proportion only.
    void SetSeries(const std::vector<Series>& series);
    int SeriesCount() const { return static_cast<int>(lines_.size()); }
    QCPGraph* Line(int i) const { return lines_[static_cast<std::size_t>(i)]; }
    // The newest part of series i, kept apart so that a new value replaces only a few points.
    QCPGraph* Head(int i) const { return heads_[static_cast<std::size_t>(i)]; }
    QCPGraph* Warnings(int i) const { return warnings_[static_cast<std::size_t>(i)]; }
    // Every point of series i: its line, then its head.
    QList<QPointF> Points(int i) const;
    // The points of one graph, in order.
    static QList<QPointF> PointsOf(const QCPGraph* graph);
    QCPAxis* ValueAxis(int i) const { return axes_[static_cast<std::size_t>(i)]; }
    QCPAxis* TimeAxis() const { return xAxis; }

    void SetPoints(int i, const std::vector<PlotPoint>& points,
                   const std::vector<PlotPoint>& warnings);
    void SetHead(int i, const std::vector<PlotPoint>& points);
    void SetWarnings(int i, const std::vector<PlotPoint>& warnings);
    void SetTimeRange(double t0, double t1);
    void SetTimeTitle(const QString& title);
    // Pixel columns of the plot area: what the data are cut down to.
    int Columns() const;
    // A picture of the plot with `title` above it and each value axis named with its quantity
    // and unit; false when it could not be written.
    bool SavePng(const QString& path, const QString& title);
    // However many axes and legend entries it holds, the plot never asks for more room than
    // this: a window of many series stays the size of the screen.
    QSize minimumSizeHint() const override;

    void EnableZoom(bool on) { zoom_ = on; }
    // Asked when zooming or panning moved the time axis.
    std::function<void(double, double)> rangeChanged;
    // Asked when the cursor moved to a time.
    std::function<void(double)> cursorMoved;
    // Asked after every paint of the plot.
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
    void changeEvent(QEvent* event) override;

private:
    // Takes the plot's colours from the palette: its ground, the time axis and legend in the
    // palette's text colour, each value axis in its series' colour made readable on that ground.
    void FollowPalette();
    double TimeAt(const QPointF& point) const;
    void PlaceCursor();
    // Something drawn changed: one replot when the event loop next turns.
    void Changed();
    // Draws the heads' buffer again and repaints the strip they are in.
    void RedrawHeads();
    // Takes every series away, oldest first (which costs QCustomPlot's lists least).
    void ClearSeries();

    // Looked up once: QCustomPlot searches its whole layout for it at each call.
    QCPAxisRect* rect_;
    std::vector<QCPGraph*> lines_;
    std::vector<QCPGraph*> heads_;
    std::vector<QCPGraph*> warnings_;
    std::vector<QCPAxis*> axes_;
    std::vector<Series> series_;
    QCPItemLine* cursorLine_;
    double cursor_ = 0;
    bool cursorShown_ = false;
    bool headsQueued_ = false;
    int headsLeft_ = 0;
    bool zoom_ = false;
    bool dragging_ = false;
    double dragFrom_ = 0;
};

} // namespace console
