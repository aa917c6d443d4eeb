#pragma once

#include "flasher/DownloadObserver.h"
#include "flasher/ProgramLines.h"
#include "flasher/SerialSettings.h"
#include "flasher/kernels/Kernels.h"
#include "platform/EcuNumbers.h"
#include "platform/production/ProductionRecord.h"
#include "platform/ui/WindowStop.h"

#include <QMainWindow>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QTimer;
class QToolButton;

namespace platform {
class ProductionPanel;
class RecordSink;
} // namespace platform

namespace flasher {

class TBaudRateForm;
class TPortaComForm;

// Fessolt's main window: open a program file, choose port and CPU, download it.
class TMainForm : public QMainWindow, private DownloadObserver {
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    const SerialSettings& Settings() const { return settings_; }
    int CpuCode() const { return cpuCode_; }
    int SectorCount() const { return sectorCount_; }
    bool HasFile() const { return fileLines_.has_value(); }
    // Where a stop is asked: the program binds its stop signals to it. A stop ends a download
    // at once, then the window closes.
    platform::StopRequest& StopRequests() { return stop_->Requests(); }
    // The folder the command line names for the maker's kernel files; empty: the user's and the
    // installed kernels folders.
    void KernelsFrom(std::string folder) { kernelsFolder_ = std::move(folder); }
    // The numbers of the ECU to flash, as the command line gives them, for every download's
    // record; empty: not known.
    void NameEcu(platform::EcuNumbers ecu) { ecu_ = std::move(ecu); }
    // Where the production records of the downloads go, and whose outcomes the status bar shows;
    // none: they are kept by nobody.
    void SendRecordsTo(platform::RecordSink* records);

    void ApriClick();
    void ChiudiClick();
    void DownLoadClick();
    void EsciClick();
    void PortaComClick();
    void BaudRateClick();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QAction* AddCpu(QMenu* menu, const char* name, const char* caption, Cpu code, bool visible);
    void CpuClick(QAction* item, Cpu code);
    void SetFileMenu(bool open, bool close, bool download);
    // What the file holds and what its download costs, for the kernel it would send.
    void ShowSummary(const std::string& path, const ProgramLines& lines);

    void AddProgressLine(const std::string& line) override;
    void ClearProgressLines() override;
    void AddStatLine(const std::string& line) override;
    void ClearStatLines() override;
    void SetStatusText(const std::string& text) override;
    void SetProgressRange(int max) override;
    void SetProgressPosition(int position) override;
    void ShowError(const std::string& text, const std::string& caption) override;
    void StateKnown(const DownloadOutcome& outcome) override;
    long Ticks() override { return ticks_; }
    void ServeMessages() override;
    void DownloadEnded(bool success) override;

    // A stop signal: it ends the download if one runs, and the window after it.
    void CloseOnStop();
    void SendRecord(const platform::ProductionRecord& record);

    SerialSettings settings_;
    Cpu cpuCode_ = CpuH8S2345;
    int sectorCount_ = 16;
    // Only a checked file is kept.
    std::optional<ProgramLines> fileLines_;
    // Where the open dialog starts next: the folder of the last file opened, in this run or
    // (from fessolt.conf) an earlier one.
    std::string openFolder_;
    std::string kernelsFolder_;
    platform::EcuNumbers ecu_;
    long ticks_ = 0;
    bool downloading_ = false;
    // Closing waits for the download's end.
    bool closeAfterDownload_ = false;
    platform::WindowStop* stop_ = nullptr;

    QAction* apri_;
    QAction* chiudi_;
    QAction* downLoad_;
    std::vector<QAction*> cpuItems_;
    QPlainTextEdit* vistaFile_;
    QPlainTextEdit* progressMonitor_;
    QPlainTextEdit* stat_;
    QLabel* statusText_;
    platform::ProductionPanel* productionPanel_;
    platform::RecordSink* records_ = nullptr;
    // What the ECU's flash holds after the last download; it outlives the ending's clear.
    QLabel* flashState_;
    // The program file open, for the production record.
    std::string filePath_;
    QProgressBar* progressBar_;
    QTimer* tempo_;
    std::unique_ptr<TPortaComForm> portaComForm_;
    std::unique_ptr<TBaudRateForm> baudRateForm_;
};

} // namespace flasher
