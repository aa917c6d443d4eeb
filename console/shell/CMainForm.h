#pragma once

#include "console/calibration/CalibrationCommands.h"
#include "console/live/ConsoleRun.h"
#include "console/live/RunReport.h"
#include "console/messages/MessageList.h"
#include "console/shell/ConsoleControls.h"
#include "console/shell/ConsoleSession.h"
#include "console/shell/DeviceFileQuestion.h"
#include "console/shell/DeviceOpenDialog.h"
#include "console/shell/MessageFileQuestion.h"
#include "console/shell/StartFolder.h"
#include "platform/production/ProductionSettings.h"
#include "platform/production/StoreAddress.h"
#include "platform/ui/KeyPreview.h"
#include "platform/ui/QtUiBridge.h"
#include "platform/ui/WindowStop.h"

#include <QMainWindow>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {
class MenuKeys;
class ProductionPanel;
class RecordSink;
} // namespace platform
class QAction;
class QLabel;
class QMenu;
class QTabWidget;
class QToolButton;

namespace console {

class StatusPanels;
class TConsolePage;
class TTrendPage;

// Dravina's main window: owns the console's session (settings, messages, the loaded console
// device with its packet, the start's steps), the Console page with the data window and the
// viewer, and the console's run; it shows what they report on its menus, speed buttons, panels
// and boxes.
class TMainForm : public QMainWindow,
                  public RunReport,
                  public DeviceFileQuestion,
                  public MessageFileQuestion {
    // The window's tests look at what a command left behind.
    friend class MainFormProbe;

public:
    // Reads the settings file of the current folder (writing a default one first), loads the
    // message file and the remembered console device.
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // Commands.
    void DispositivoClick();
    void OpzioniClick();
    void EsciClick();
    void AvviaConsoleClick();
    void FermaConsoleClick();
    void ZoomClick();
    void RipristinaClick();
    void LinguaggioClick();
    void AvviaAcquisizioneClick();
    void FermaAcquisizioneClick();
    void PortaClick();
    void BaudRateClick();
    void DiagnosticaClick();
    void FineLineaClick();
    // The Trend page, made with its plot when first needed: shown, or a run started.
    TTrendPage* TrendPage();
    // Opens a recording of the data logger in a viewer of its own.
    void ApriRegistrazioneClick();
    void OpenRecording(const std::string& path);
    // Asks for an engine number and writes the service sheet of its records as a PDF.
    void SchedaServizioClick();
    // Calibration commands: no menu entry or button reaches them in this program.
    void ApriMappaClick();
    void SalvaClick();
    void SalvaComeClick();
    void TPSCalClick();

    // The console start and stop, on ConsoleStart and ConsoleRun.
    bool ConnectEcu();
    void OpenConsoleDevice(const std::string& path);
    void StopAcquisition();
    // The device dialog, with the console files' filter for the time of the question.
    std::optional<std::string> AskForDeviceFile(const std::string& consoleCode) override;

    // Settings and messages.
    void ReadSettings();
    // Saves the settings file, telling the user when the console goes on with the settings only
    // in memory.
    void WriteSettingsOrWarn();
    void LoadMessages();
    void ApplyMessages();
    // The message file's questions, with the file dialog of the device files for their time.
    void MessageFileMissing() override;
    std::optional<std::string> AskForMessageFile() override;
    void MessageFileChosen() override;

    // What the window works on.
    const ConsoleSession& Session() const { return session_; }

    // The close question was answered Yes: the program ends.
    bool Closed() const { return closed_; }
    // A request here (a stop signal's) stops the console and closes the window without a
    // question, whatever it shows.
    platform::StopRequest& StopRequests() { return stop_->Requests(); }
    // Where the production records of the workshop dialogs go, and whose outcomes the status
    // bar shows; none: they are kept by nobody.
    void SendRecordsTo(platform::RecordSink* records);
    // The store the service sheets read, and its queue; until set, those the production
    // settings name.
    void ReadRecordsFrom(platform::ProductionSettings settings) {
        recordSettings_ = std::move(settings);
    }

    // The console run's reports, shown on the console's controls and status bar.
    void Identifying() override;
    void Streaming() override;
    void BadChecksums(int count) override;
    void FramesAccepted(int count) override;
    void Values(const std::vector<std::string>& texts) override;
    void RecordingStarted(const std::string& tutPath) override;
    void RecordingTick(std::uint32_t tick) override;
    void RecordingStopped() override;
    void RecordingFailed(const std::string& path, int error) override;
    void Stopping() override;
    void Error(const MessageFailure& failure) override;
    void Stopped() override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct MenuEntry;
    struct SpeedButton;
    static const MenuEntry kMenu[];
    static const SpeedButton kSpeedButtons[];

    void BuildMenu();
    void BuildSpeedButtons(QWidget* panel);
    void BuildStatusBar();

    void FormCreate();
    void FormShow();
    void FormResize();
    void FormCloseQuery(QCloseEvent* event);
    void FormKeyDown(QKeyEvent* event);
    void PageControlChange();
    void CloseOnStop();

    std::optional<std::string> RunFileDialog(const DeviceOpenDialog::State& dialog) const;
    std::string Message(int n) const;
    void FailureBox(const MessageFailure& failure, int caption) const;
    // Message 84 with the device file's name: it yields no console packet.
    void UnusableDeviceBox(const std::string& fileName) const;
    // A workshop dialog on a port of its own, shown once the ECU answered; the port's box
    // otherwise.
    template <class Dialog> void ShowWorkshopDialog(Dialog& dialog);
    // The console's commands as a moment of the console leaves them.
    void ShowControls(ConsoleMoment moment);
    void DestroyDisplay();
    // A device that yields no packet leaves nothing that could use one.
    void EnterNoPacketState();

    ConsoleSession session_;
    CalibrationCommands calibrationCommands_{
        this, session_.Calibration(), session_.Messages(), session_.Fields().SerialSettings,
        [this] { return DialogStart(session_.StartFolder()); }};
    std::string captionPrefix_;
    platform::QtUiBridge bridge_;
    ConsoleRun run_{*this, bridge_};
    // The texts of a run are those of the language it started in.
    MessageList runMessages_;
    std::string recordingPath_;
    DeviceOpenDialog deviceDialog_{[this](const auto& state) { return RunFileDialog(state); }};
    bool createGuard_ = false;
    bool showGuard_ = false;
    platform::KeyPreview keyPreview_{this, [this](QKeyEvent& key) {
                                         FormKeyDown(&key);
                                         return false;
                                     }};
    bool closed_ = false;
    platform::WindowStop* stop_ = nullptr;

    QMenu* apri_;
    QAction* salvaCome_;
    QAction* salva_;
    QAction* dispositivo_;
    QAction* opzioni_;
    QAction* apriRegistrazione_;
    QAction* schedaServizio_;
    QAction* esci_;
    QMenu* consoleMenu_;
    QAction* avviaConsole_;
    QAction* fermaConsole_;
    QAction* zoom_;
    QAction* ripristina_;
    QAction* linguaggio_;
    QAction* codici_;
    QMenu* dataLogger_;
    QAction* avviaAcquisizione_;
    QAction* fermaAcquisizione_;
    QMenu* com_;
    QAction* porta_;
    QAction* baudRate_;
    QAction* diagnostica_;
    QAction* fineLinea_;

    QToolButton* avviaAcquisizioneButton_;
    QToolButton* fermaAcquisizioneButton_;
    QToolButton* avviaConsoleButton_;
    QToolButton* fermaConsoleButton_;
    QToolButton* diagnosiButton_;
    QToolButton* fineLineaButton_;
    QLabel* multiMapWarningLabel_;
    QTabWidget* pageControl_;
    TConsolePage* consolePage_;
    // The message file as it was when its texts were loaded: the show step at construction and
    // the first show both load it, and an unchanged file is not read again.
    std::string loadedMessages_;
    TTrendPage* trendPage_ = nullptr;
    // The Trend tab's page until the page itself is made.
    QWidget* trendPlaceholder_ = nullptr;
    std::unique_ptr<StatusPanels> statusPanels_;
    platform::ProductionPanel* productionPanel_ = nullptr;
    platform::RecordSink* records_ = nullptr;
    std::optional<platform::ProductionSettings> recordSettings_;
    platform::MenuKeys* menuKeys_ = nullptr; // owned by the window
};

} // namespace console
