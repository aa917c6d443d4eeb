/*
 * Builds the flasher's window and runs its cycle: a program file is checked and kept, summed up
 * for the chosen CPU, then sent to the ECU by a FlashDownload that reports back through the
 * observer methods. The download runs inside DownLoadClick and serves window messages as it goes,
 * so other handlers can run in the middle of it; downloading_ tells them so. A close or stop
 * during a download is put off through closeAfterDownload_, and DownLoadClick closes the window
 * once the download has returned. A download's record is sent at its start and again at its end.
 */
#include "flasher/CMainForm.h"

#include "flasher/CBaudRateForm.h"
#include "flasher/CPortaComForm.h"
#include "flasher/DownloadRecord.h"
#include "flasher/EFlashImage.h"
#include "flasher/FlashDownload.h"
#include "flasher/FlasherIcon.h"
#include "flasher/LastFolder.h"
#include "flasher/ProgramFile.h"
#include "flasher/ProgramFileCheck.h"
#include "flasher/ProgramSummary.h"
#include "flasher/kernels/EKernel.h"
#include "flasher/kernels/KernelFolders.h"
#include "platform/files/Files.h"
#include "platform/production/RecordSink.h"
#include "platform/qt/QtText.h"
#include "platform/ui/AccessibleName.h"
#include "platform/ui/Application.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ProductionPanel.h"
#include "platform/ui/WindowStop.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>

namespace flasher {

using namespace platform;

namespace {

const QString kCaption = "Fessolt Marvessa v. 0.0.0.1";

QAction* AddItem(QMenu* menu, const char* name, const char* caption, const char* shortcut) {
    QAction* item = menu->addAction(caption);
    item->setObjectName(name);
    // The CPU items pass null and get no shortcut.
    if (shortcut)
        item->setShortcut(QKeySequence(shortcut));
    return item;
}

} // namespace

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent), openFolder_(LastFolder::Remembered()) {
    setObjectName("MainForm");
    setWindowTitle(kCaption + "  [:Senza Titolo]");
    setWindowIcon(FlasherIcon());

    QMenu* file = menuBar()->addMenu("&File");
    file->setObjectName("File");
    apri_ = AddItem(file, "Apri", "&Open...", "Ctrl+A");
    chiudi_ = AddItem(file, "Chiudi", "&Close", "Ctrl+C");
    downLoad_ = AddItem(file, "DownLoad", "&DownLoad", "Ctrl+D");
    QAction* esci = AddItem(file, "Esci", "&Exit", "Ctrl+E");
    // Close and DownLoad need a file; ApriClick enables them once one has been checked.
    chiudi_->setEnabled(false);
    downLoad_->setEnabled(false);
    connect(apri_, &QAction::triggered, this, &TMainForm::ApriClick);
    connect(chiudi_, &QAction::triggered, this, &TMainForm::ChiudiClick);
    connect(downLoad_, &QAction::triggered, this, &TMainForm::DownLoadClick);
    connect(esci, &QAction::triggered, this, &TMainForm::EsciClick);

    QMenu* setup = menuBar()->addMenu("&Setup COM");
    setup->setObjectName("SetupComm");
    QAction* porta = AddItem(setup, "PortaCom", "Com &Port...", "Ctrl+P");
    QAction* baud = AddItem(setup, "BaudRate", "&Baud Rate...", "Ctrl+B");
    baud->setVisible(false);
    connect(porta, &QAction::triggered, this, &TMainForm::PortaComClick);
    connect(baud, &QAction::triggered, this, &TMainForm::BaudRateClick);

    // Only the H8S2345 is offered; the download knows every CPU.
    QMenu* cpu = menuBar()->addMenu("&CPU");
    cpu->setObjectName("CPUType");
    // The checked item must match cpuCode_'s initial value: setChecked does not emit triggered, so
    // CpuClick does not run here to set it.
    AddCpu(cpu, "CPU_H8S2345", "H&8S2345", CpuH8S2345, true)->setChecked(true);
    AddCpu(cpu, "CPU_H8S2345_14", "H8S&2345_14", CpuH8S2345_14, false);
    AddCpu(cpu, "CPU_SH7044", "S&H7044", CpuSH7044, false);
    AddCpu(cpu, "CPU_H83048", "H8&3048", CpuH83048, false);
    AddCpu(cpu, "CPU_SH7044F", "SH7&044F", CpuSH7044F, false);

    QToolBar* buttons = addToolBar("SpeedButtons");
    buttons->setObjectName("SpeedButtons");
    buttons->setMovable(false);
    auto* apriButton = new QToolButton(buttons);
    apriButton->setObjectName("ApriSpeedButton");
    apriButton->setText("Apri");
    apriButton->setToolTip("Apri");
    buttons->addWidget(apriButton);
    auto* dlButton = new QToolButton(buttons);
    dlButton->setObjectName("DlSpeedButton");
    dlButton->setText("DownLoad");
    dlButton->setToolTip("DownLoad");
    buttons->addWidget(dlButton);
    // SetFileMenu switches the menu items only, and these buttons stay enabled. The handlers
    // therefore check for themselves whether a download runs or a file is missing.
    connect(apriButton, &QToolButton::clicked, this, &TMainForm::ApriClick);
    connect(dlButton, &QToolButton::clicked, this, &TMainForm::DownLoadClick);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    vistaFile_ = new QPlainTextEdit(central);
    vistaFile_->setObjectName("VistaFileRichEdit");
    vistaFile_->setReadOnly(true);
    vistaFile_->setVisible(false);
    NameControl(vistaFile_, "Program file");
    progressMonitor_ = new QPlainTextEdit(central);
    progressMonitor_->setObjectName("ProgressMonitorRichEdit");
    progressMonitor_->setReadOnly(true);
    NameControl(progressMonitor_, "Download progress");
    stat_ = new QPlainTextEdit(central);
    stat_->setObjectName("StatRichEdit");
    NameControl(stat_, "Block report");
    progressBar_ = new QProgressBar(central);
    progressBar_->setObjectName("DownLoadProgressBar");
    progressBar_->setRange(0, 100);
    progressBar_->setValue(0);
    NameControl(progressBar_, "Programmed");
    flashState_ = new QLabel(central);
    flashState_->setObjectName("FlashState");
    flashState_->setTextFormat(Qt::PlainText);
    flashState_->setWordWrap(true);
    flashState_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    flashState_->setVisible(false);
    layout->addWidget(vistaFile_);
    // The progress text gets two parts of the spare height, the block report one.
    layout->addWidget(progressMonitor_, 2);
    layout->addWidget(stat_, 1);
    layout->addWidget(flashState_);
    layout->addWidget(progressBar_);
    setCentralWidget(central);

    statusBar()->setObjectName("StatusBar");
    statusText_ = new QLabel(statusBar());
    statusText_->setObjectName("StatusText");
    statusText_->setTextFormat(Qt::PlainText);
    statusBar()->addWidget(statusText_, 1);
    productionPanel_ = new ProductionPanel(statusBar(), DownloadNoticeTexts);

    tempo_ = new QTimer(this);
    tempo_->setObjectName("Tempo");
    tempo_->setInterval(1000);
    // This count is the clock the download reads through Ticks(), one step a second. Timer events
    // arrive through message handling, so it stands still while the download does not call
    // ServeMessages.
    connect(tempo_, &QTimer::timeout, this, [this] { ++ticks_; });
    tempo_->start();

    stop_ = new WindowStop(this, [this] { CloseOnStop(); });

    resize(560, 480);
}

// Defined here, where the dialog classes are complete: the header only declares them, and the
// unique_ptr members need the full types to delete them.
TMainForm::~TMainForm() = default;

QAction* TMainForm::AddCpu(QMenu* menu, const char* name, const char* caption, Cpu code,
                           bool visible) {
    QAction* item = AddItem(menu, name, caption, nullptr);
    item->setCheckable(true);
    item->setVisible(visible);
    // CpuClick goes through this list to uncheck the others, so an item left out of it could stay
    // checked beside the new choice.
    cpuItems_.push_back(item);
    // Clicking the checked item leaves it checked and changes nothing.
    connect(item, &QAction::triggered, this, [this, item, code] { CpuClick(item, code); });
    return item;
}

void TMainForm::CpuClick(QAction* item, Cpu code) {
    // Qt toggles a checkable action before it emits triggered, so an unchecked item here means
    // that the chosen CPU was clicked again.
    if (!item->isChecked()) {
        item->setChecked(true);
        return;
    }
    for (QAction* other : cpuItems_)
        if (other != item)
            other->setChecked(false);
    // Read at the next summary or download; a download already running works with the kernel it
    // was given.
    cpuCode_ = code;
}

void TMainForm::SetFileMenu(bool open, bool close, bool download) {
    apri_->setEnabled(open);
    chiudi_->setEnabled(close);
    downLoad_->setEnabled(download);
}

void TMainForm::ApriClick() {
    if (downloading_)
        return;
    const std::string start =
        LastFolder::DialogStart(openFolder_, UserDataFolder(), InstalledDataFolder());
    const auto path =
        AppDialogs().OpenFile("Apri file Q31", "Files exec (*.kpg);;Tutti i Files (*)", start);
    // Without a chosen path nothing changes, not even the folder for the next dialog.
    if (!path)
        return;
    openFolder_ = QFileInfo(Q(*path)).absolutePath().toStdString();
    // The window carries on whether or not the folder could be kept for the next run.
    const std::string file = LastFolder::File();
    const std::string unsaved = LastFolder::Save(file, openFolder_);
    if (!unsaved.empty())
        std::fprintf(stderr, "fessolt: cannot save the last folder in %s: %s\n", file.c_str(),
                     unsaved.c_str());
    // A file the download could not program is refused here, before it can reach the ECU:
    // the window stays as it was, with the file it had, if any.
    ProgramLines lines;
    try {
        // Ends with the try block, on an exception too, so the error message below is shown after
        // the busy cursor's scope is over.
        BusyCursor busy;
        lines = ProgramFileCheck::Load(*path);
    } catch (const EFlashImage& error) {
        AppDialogs().Message(error.Message(), "Apri file Q31", Dialogs::Icon::Error,
                             Dialogs::Buttons::Ok);
        return;
    }
    stat_->clear();
    progressMonitor_->clear();
    statusText_->clear();
    setWindowTitle(kCaption + " [:" + Q(*path) + "]");
    QString text;
    for (std::size_t i = 0; i < lines.Size(); ++i) {
        const std::string_view line = lines[i];
        text += QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())) + '\n';
    }
    vistaFile_->setPlainText(text);
    // Must come before the move below, which takes the lines away. It also needs the progress text
    // cleared first, because it appends to it.
    ShowSummary(*path, lines);
    fileLines_ = std::move(lines);
    filePath_ = *path;
    // From the menu, the open file has to be closed before another can be opened.
    SetFileMenu(false, true, true);
}

void TMainForm::ShowSummary(const std::string& path, const ProgramLines& lines) {
    // Collected first and shown only at the end, so a file that can no longer be read leaves no
    // partial summary.
    std::vector<std::string> summary;
    try {
        // Uses the same kernel lookup as DownLoadClick, so the figures fit the kernel that would
        // be sent.
        summary = ProgramSummary::Of(path, lines, FindKernel(cpuCode_, kernelsFolder_)).Lines();
    } catch (const EKernel& refused) {
        // The download will refuse the kernel; the file is summed up for the built-in one's
        // length, and the refusal said.
        summary = ProgramSummary::Of(path, lines, BuildKernelImage(cpuCode_).ImageLength(),
                                     KernelSectorCount(cpuCode_))
                      .Lines();
        summary.push_back(refused.what());
    } catch (const EFlashImage&) {
        // Gone since it was read: the download says so.
        return;
    }
    for (const std::string& line : summary)
        progressMonitor_->appendPlainText(Q(line));
}

// Forgets the file but leaves flashState_ alone: closing a file does not change what the ECU
// holds.
void TMainForm::ChiudiClick() {
    if (downloading_)
        return;
    chiudi_->setEnabled(false);
    downLoad_->setEnabled(false);
    vistaFile_->clear();
    statusText_->clear();
    progressMonitor_->clear();
    // Without lines DownLoadClick returns at once, which also covers the toolbar button.
    fileLines_.reset();
    apri_->setEnabled(true);
}

void TMainForm::DownLoadClick() {
    // The waits serve window messages: a second click must not start a download inside this one.
    if (!fileLines_ || downloading_ || stop_->Requests().Requested())
        return;
    // A maker's kernel that cannot be used is refused before anything reaches the ECU.
    std::optional<BootKernel> kernel;
    try {
        // The kernel is looked up anew for each download, with the CPU chosen now, and kept in a
        // local that menu clicks during the download cannot change.
        kernel = FindKernel(cpuCode_, kernelsFolder_);
    } catch (const std::exception& error) {
        AppDialogs().Message(error.what(), FlashDownload::ErrorCaption, Dialogs::Icon::Error,
                             Dialogs::Buttons::Ok);
        return;
    }
    // Set before the first step that could serve messages, and cleared on both ways out below.
    // While it is set, ApriClick and ChiudiClick return at once, so the lines handed to the
    // download stay in place until it ends.
    downloading_ = true;
    // The last result no longer holds once a new download starts; StateKnown shows the label
    // again.
    flashState_->clear();
    flashState_->setVisible(false);
    ProductionRecord record = BeginDownloadRecord(filePath_, *kernel, settings_.portName, ecu_);
    // Left behind as started should the program not live to finish it.
    SendRecord(record);
    {
        BusyCursor busy;
        // The window passes itself as the observer. The inheritance is private, so this conversion
        // works only inside the class.
        FlashDownload download(*this, &stop_->Requests());
        try {
            download.Run(*fileLines_, *kernel, settings_, sectorCount_);
        } catch (const std::exception& error) {
            // The flag and the record are settled before the exception goes on; otherwise the
            // window would refuse further downloads and closing, and the record would stay as
            // started.
            downloading_ = false;
            record.Finish();
            record.Failed(std::nullopt, error.what());
            SendRecord(record);
            throw;
        }
        FinishDownloadRecord(record, download.Outcome(), stop_->Requests().Requested());
    }
    downloading_ = false;
    SendRecord(record);
    // Posted rather than called, so the close runs after this handler has returned. downloading_
    // is false by then, and closeEvent accepts.
    if (closeAfterDownload_)
        QTimer::singleShot(0, this, &QWidget::close);
}

// Unlike closeEvent this asks no question: the stop has already been requested, and only the
// closing is left to arrange.
void TMainForm::CloseOnStop() {
    if (!downloading_) {
        close();
        return;
    }
    // The download ends at once, and the window after it.
    closeAfterDownload_ = true;
}

void TMainForm::SendRecordsTo(RecordSink* records) {
    // The sink is not owned and must outlive its use here. Null is allowed, and SendRecord then
    // drops the records.
    records_ = records;
    productionPanel_->Follow(records);
}

void TMainForm::SendRecord(const ProductionRecord& record) {
    if (records_)
        records_->Send(record);
}

void TMainForm::EsciClick() {
    close();
}

void TMainForm::closeEvent(QCloseEvent* event) {
    if (!downloading_) {
        event->accept();
        return;
    }
    // The download runs on this window's stack: it is stopped, and the window closes after it.
    event->ignore();
    // A stop is already under way, so a second close does not ask again.
    if (closeAfterDownload_)
        return;
    // The download's time limits do not run while the question is read.
    tempo_->stop();
    const bool stop =
        AppDialogs().Message("A download is running. Stopped now, the ECU may not start until "
                             "a download succeeds.\nStop the download and close Fessolt?",
                             FlashDownload::ErrorCaption, Dialogs::Icon::Warning,
                             Dialogs::Buttons::YesNo, Dialogs::Answer::No) == Dialogs::Answer::Yes;
    // Restarted whatever the answer, since a download that goes on needs its clock.
    tempo_->start();
    if (!stop || !downloading_)
        return;
    // Two separate effects: the flag makes DownLoadClick close the window afterwards, and the
    // request makes the running download end.
    closeAfterDownload_ = true;
    stop_->Requests().Request();
}

void TMainForm::PortaComClick() {
    // The earlier dialog is destroyed before the new one is built, so two never exist at once.
    portaComForm_.reset();
    portaComForm_ = std::make_unique<TPortaComForm>(this);
    portaComForm_->SelectPort(settings_.portName);
    portaComForm_->exec();
    // The result of exec is not looked at: the port selected when the dialog closes is taken,
    // however it was closed.
    settings_.portName = portaComForm_->PortName();
}

void TMainForm::BaudRateClick() {
    baudRateForm_.reset();
    baudRateForm_ = std::make_unique<TBaudRateForm>(this);
    baudRateForm_->exec();
    settings_.baudRate = baudRateForm_->BaudRate();
}

void TMainForm::AddProgressLine(const std::string& line) {
    progressMonitor_->appendPlainText(Q(line));
}

void TMainForm::ClearProgressLines() {
    progressMonitor_->clear();
}

void TMainForm::AddStatLine(const std::string& line) {
    stat_->appendPlainText(Q(line));
}

void TMainForm::ClearStatLines() {
    stat_->clear();
}

void TMainForm::SetStatusText(const std::string& text) {
    statusText_->setText(Q(text));
}

void TMainForm::SetProgressRange(int max) {
    // The download sets its own scale in place of the constructor's 0 to 100. With a max of 0, Qt
    // shows a busy indicator instead of a share.
    progressBar_->setRange(0, max);
}

void TMainForm::SetProgressPosition(int position) {
    progressBar_->setValue(position);
}

void TMainForm::ShowError(const std::string& text, const std::string& caption) {
    AppDialogs().Message(text, caption, Dialogs::Icon::Error, Dialogs::Buttons::Ok);
}

// The download reports here what the flash now holds. The label was hidden when the download
// started and stays visible until the next one.
void TMainForm::StateKnown(const DownloadOutcome& outcome) {
    flashState_->setText(Q(outcome.StateText()));
    // What the technician must act on stands out; the success summary does not need to.
    QFont font = flashState_->font();
    font.setBold(outcome.ending != DownloadOutcome::Ending::Programmed);
    flashState_->setFont(font);
    flashState_->setVisible(true);
    // A stop from a terminal is answered there too.
    if (outcome.ending == DownloadOutcome::Ending::Interrupted && stop_->Requests().Signal() != 0)
        std::fprintf(stderr, "fessolt: %s\n%s\n", outcome.text.c_str(),
                     outcome.StateText().c_str());
}

void TMainForm::ServeMessages() {
    // Clicks, close requests and timer ticks are handled here, in the middle of the download,
    // which is why the handlers check downloading_.
    ProcessMessages();
}

void TMainForm::DownloadEnded(bool) {
    // Success and failure leave the same menu, with only Open enabled. fileLines_ is kept.
    SetFileMenu(true, false, false);
}

} // namespace flasher
