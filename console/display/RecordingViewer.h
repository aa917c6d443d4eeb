#pragma once

#include "console/messages/MessageList.h"
#include "console/trend/Recording.h"

#include <QMainWindow>

#include <optional>
#include <string>
#include <vector>

class QDoubleSpinBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace console {

class TrendChart;

// A recording of the data logger on a chart: any of its columns against time, zoomed with the
// wheel and panned by dragging, the cursor's read-out, and the visible span exported as CSV or
// as a picture.
class TRecordingViewer : public QMainWindow {
public:
    // Reads the file and shows it; a file that cannot be read is told in a message box that
    // names the line, and gives no viewer.
    static TRecordingViewer* Open(QWidget* parent, const MessageList& messages,
                                  const std::string& path);
    // The text of the message box for a recording that cannot be read.
    static std::string ErrorText(const MessageList& messages, const std::string& path,
                                 const std::exception& error);

    TRecordingViewer(QWidget* parent, const MessageList& messages, const std::string& path,
                     Recording recording);

    const Recording& Data() const { return recording_; }
    TrendChart* Chart() const { return chart_; }
    // The recording's columns plotted, in column order.
    const std::vector<int>& Plotted() const { return plotted_; }
    void SetPlotted(const std::vector<int>& columns);
    // The visible span; the series are cut down to it.
    void SetTimeRange(double t0, double t1);
    void SetPeriodMs(double ms);
    // Writes the visible span (the file as named); false when the file could not be written (a
    // box tells why).
    bool ExportCsv(const std::string& path);
    bool ExportPng(const std::string& path);
    // Draws the visible span now.
    void Redraw();
    // The picture's title: the file's name and, when its name tells it, the recording's start
    // (date in the short date format, then hh:mm:ss).
    std::string PictureTitle() const;

private:
    std::string Text(int n) const;
    void RebuildSeries();
    void ShowCursor(double t);
    void WriteFailed(const std::string& path, int error);
    // The time axis's title: seconds, or frames when the period is not known.
    std::string TimeTitle() const;
    void ShowTiming();

    MessageList messages_;
    std::string path_;
    Recording recording_;
    std::vector<int> plotted_;
    std::vector<std::pair<double, double>> ranges_;
    std::vector<int> decimals_;
    double t0_ = 0;
    double t1_ = 1;

    QListWidget* columns_;
    QDoubleSpinBox* period_;
    QPushButton* exportCsv_;
    QPushButton* exportPng_;
    TrendChart* chart_;
    QLabel* readout_;
    QLabel* timing_;
};

} // namespace console
