#pragma once

#include "console/trend/LiveDecimation.h"
#include "console/trend/TrendBuffer.h"
#include "console/trend/TrendRange.h"
#include "console/trend/TrendSpan.h"

#include <QWidget>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QListWidget;
class QTimer;
class QToolButton;

namespace console {

class MessageList;
class PacchettoCons;
class TrendChart;

// The Trend page: the chosen quantities of the console packet over the last seconds, each on
// its own axis from the device file's min and max, with pause, span and a cursor. Values come
// in frame by frame (Accept); the chart is redrawn at most every kRedrawMs, and only while the
// page is seen.
class TTrendPage : public QWidget {
public:
    static constexpr int kRedrawMs = 30;
    // While a run gets no frames (a stall), the plot still moves on this often.
    static constexpr int kStallRedrawMs = 250;

    TTrendPage(QWidget* parent, const MessageList* messages);
    ~TTrendPage() override;

    // The packet the values are read from (none: the page is empty); the choice is kept in the
    // start folder.
    void SetPacket(const PacchettoCons* packet, const std::string& startFolder);
    // A frame was decoded into the packet at `when`.
    void Accept(std::chrono::steady_clock::time_point when);
    // The run stopped at `when`: the plot stands at that moment, on whichever page the stop
    // came, until the next run's first frame; no line joins the two runs.
    void Stopped(std::chrono::steady_clock::time_point when);
    void ApplyMessages();

    void SetPaused(bool paused);
    bool Paused() const { return paused_; }
    void SetSpan(double seconds);
    double Span() const { return span_.Seconds(); }
    // The packet's quantities plotted, in packet order; the choice is saved at once.
    void SetChosen(const std::vector<int>& chosen);
    const std::vector<int>& Chosen() const { return chosen_; }
    // The shown flags changed: while no choice was ever saved, the plot follows them.
    void FollowShown();

    // Draws the latest values now.
    void Redraw();
    TrendChart* Chart() const { return chart_; }
    const TrendBuffer* Buffer() const { return buffer_.get(); }
    // Seconds on the run's clock of a time point; the chart's axis is relative to the newest.
    double Seconds(std::chrono::steady_clock::time_point when) const;
    // Seconds of the newest frame on the chart's last drawing; NaN before any.
    double DrawnLatest() const { return drawnLatest_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::string Text(int n) const;
    void RebuildSeries();
    void ShowCursor(double t);
    void FillQuantityList();

    const MessageList* messages_;
    const PacchettoCons* packet_ = nullptr;
    std::string startFolder_;
    std::unique_ptr<TrendBuffer> buffer_;
    LiveDecimation decimation_;
    // The time at the plot's right edge at the last drawing, and which heads had warnings.
    double drawnEdge_;
    std::vector<bool> headWarnings_;
    std::vector<std::size_t> drawnColumns_;
    std::vector<PlotPoint> complete_;
    std::vector<PlotPoint> open_;
    std::vector<TrendRange> ranges_;
    std::vector<int> chosen_;
    std::vector<double> frame_;
    TrendSpan span_;
    std::chrono::steady_clock::time_point origin_;
    std::chrono::steady_clock::time_point lastRedraw_;
    double now_ = 0;
    double drawnLatest_;
    bool paused_ = false;
    bool stopped_ = false;
    double stoppedAt_ = 0;
    bool filling_ = false;

    QListWidget* quantities_;
    QLabel* quantitiesTitle_;
    QToolButton* pause_;
    QLabel* spanTitle_;
    QComboBox* spanChoice_;
    TrendChart* chart_;
    QLabel* readout_;
    QTimer* redrawTimer_;
    QTimer* stallTimer_;
    std::chrono::steady_clock::time_point lastFrame_;
};

} // namespace console
