#include "console/shell/CMainForm.h"

#include "console/calibration/CPasswordForm.h"
#include "console/calibration/CTPSCalibration.h"
#include "console/calibration/CalibrationDevice.h"
#include "console/calibration/CalibrationWorkflow.h"
#include "console/calibration/DeviceFileNames.h"
#include "console/calibration/Tabella.h"
#include "console/calibration/TransferProgress.h"
#include "console/calibration/TransferQuestion.h"
#include "console/display/COpzioni.h"
#include "console/display/ConsoleIcon.h"
#include "console/display/ConsolePage.h"
#include "console/display/RecordingViewer.h"
#include "console/display/TrendPage.h"
#include "console/link/CBaudRateSel.h"
#include "console/link/CSelCOMForm.h"
#include "console/link/ComPort.h"
#include "console/live/BuildConsolePacket.h"
#include "console/live/ConsoleDevice.h"
#include "console/live/DataLogger.h"
#include "console/live/PacchettoCons.h"
#include "console/messages/AddedMessages.h"
#include "console/messages/Text.h"
#include "console/shell/LoadMessages.h"
#include "console/shell/StartFolder.h"
#include "console/shell/StatusPanels.h"
#include "console/workshop/CDiagnosiForm.h"
#include "console/workshop/CFineLineaForm.h"
#include "console/workshop/WorkshopPort.h"
#include "platform/files/Files.h"
#include "platform/qt/QtText.h"
#include "platform/serial/PortNames.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Maximize.h"
#include "platform/ui/MenuKeys.h"
#include "platform/ui/Mnemonic.h"
#include "platform/ui/ProductionPanel.h"
#include "platform/ui/QtFilter.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <system_error>

namespace console {

using namespace platform;

namespace {

const QString kDesignedCaption = "Tollmar 2.0.0.x - OEM - Marvessa";
const std::string kCaptionPrefix = "Tollmar 1.0.1.0 - OEM - Marvessa : ";
const std::string kMapOpenFilter = "Mappa Files (*.mpp)|*.mpp;*.MPP";
const std::string kMapSaveFilter = "Files Mappa (*.mpp)|*.mpp;*.MPP";

// Message texts read as they are; a '&' in them is no keyboard shortcut.
QString MenuText(const std::string& text) {
    return WithoutMnemonic(Q(text));
}

void EnableMenu(QMenu* menu, bool enabled) {
    menu->setEnabled(enabled);
    menu->menuAction()->setEnabled(enabled);
}

// The box a calibration command ends with.
Dialogs::Answer ShowNotice(const CalibrationNotice& notice,
                           Dialogs::Buttons buttons = Dialogs::Buttons::Ok) {
    Dialogs::Icon icon = Dialogs::Icon::Information;
    if (notice.kind == CalibrationNotice::Kind::Error)
        icon = Dialogs::Icon::Error;
    else if (notice.kind == CalibrationNotice::Kind::Warning)
        icon = Dialogs::Icon::Warning;
    return AppDialogs().Message(notice.text, notice.caption, icon, buttons);
}

void ShowNotice(const std::optional<CalibrationNotice>& notice) {
    if (notice)
        ShowNotice(*notice);
}

// A menu entry or speed button whose caption or hint keeps its designed text.
constexpr int kNoMessage = -1;

// How a menu entry or a speed button starts, beyond enabled and shown.
enum EntryState { kOn = 0, kOff = 1, kHidden = 2, kCheckable = 4, kOnTheBar = 8 };

using F = TMainForm;

} // namespace

// The main menu and the speed buttons, each with the message its caption or hint comes from
// (none: it keeps the designed one). An entry without an item is a menu of the bar, the items
// after it go into it; a bar item goes onto the bar itself.
struct TMainForm::MenuEntry {
    const char* name;
    const char* caption;
    int message;
    QMenu* TMainForm::*menu;
    QAction* TMainForm::*item;
    void (TMainForm::*command)();
    int state;
};

struct TMainForm::SpeedButton {
    const char* name;
    QRect bounds;
    QStyle::StandardPixmap glyph;
    const char* hint;
    int message;
    QToolButton* TMainForm::*button;
    void (TMainForm::*command)();
    int state;
};

// clang-format off
const F::MenuEntry F::kMenu[] = {
    {"Apri", "Apri", Msg::OpenMenu, &F::apri_, nullptr, nullptr, kOn},
    {"SalvaCome", "Salva Come...", Msg::SaveAs, nullptr, &F::salvaCome_, &F::SalvaComeClick, kOff},
    {"Salva", "Salva", Msg::Save, nullptr, &F::salva_, &F::SalvaClick, kOff},
    {"Dispositivo", "Modello...", Msg::DeviceMenu, nullptr, &F::dispositivo_, &F::DispositivoClick, kOn},
    {"Opzioni", "Opzioni...", Msg::OptionsMenu, nullptr, &F::opzioni_, &F::OpzioniClick, kOff},
    {"ApriRegistrazione", "Registrazione...", Msg::OpenRecordingMenu, nullptr,
     &F::apriRegistrazione_, &F::ApriRegistrazioneClick, kOn},
    {"Esci", "Esci", Msg::ExitMenu, nullptr, &F::esci_, &F::EsciClick, kOn},
    {"ConsoleMenu", "Console", kNoMessage, &F::consoleMenu_, nullptr, nullptr, kOn},
    {"AvviaConsole", "Avvia", Msg::Start, nullptr, &F::avviaConsole_, &F::AvviaConsoleClick, kOn},
    {"FermaConsole", "Ferma", Msg::Stop, nullptr, &F::fermaConsole_, &F::FermaConsoleClick, kOff},
    {"Zoom", "Zoom", Msg::Zoom, nullptr, &F::zoom_, &F::ZoomClick, kCheckable},
    {"Ripristina", "Ripristina", Msg::RestoreWindow, nullptr, &F::ripristina_, &F::RipristinaClick, kOn},
    {"Linguaggio", "Linguaggio", Msg::LanguageMenu, nullptr, &F::linguaggio_, &F::LinguaggioClick, kOn},
    {"Codici", "Codici", Msg::Codes, nullptr, &F::codici_, nullptr, kOn},
    {"DataLogger", "DataLogger", Msg::DataLogger, &F::dataLogger_, nullptr, nullptr, kOff},
    {"AvviaAcquisizione", "Avvia", Msg::StartRecordingMenu, nullptr, &F::avviaAcquisizione_,
     &F::AvviaAcquisizioneClick, kOn},
    {"FermaAcquisizione", "Ferma", Msg::StopRecordingMenu, nullptr, &F::fermaAcquisizione_,
     &F::FermaAcquisizioneClick, kOn},
    {"COM", "COM", Msg::ComMenu, &F::com_, nullptr, nullptr, kOn},
    {"Porta", "Porta...", Msg::PortMenu, nullptr, &F::porta_, &F::PortaClick, kOn},
    {"BaudRate", "BaudRate...", kNoMessage, nullptr, &F::baudRate_, &F::BaudRateClick, kHidden},
    {"Diagnostica", "Diagnostica", Msg::DiagnosticsMenu, nullptr, &F::diagnostica_,
     &F::DiagnosticaClick, kOnTheBar},
    {"FineLinea", "Fine Linea", Msg::EndOfLineMenu, nullptr, &F::fineLinea_, &F::FineLineaClick,
     kOnTheBar},
};

const F::SpeedButton F::kSpeedButtons[] = {
    {"AvviaAcquisizioneSpeedButton", {6, 3, 43, 38}, QStyle::SP_DialogSaveButton,
     "Inizia Acquisizione", Msg::StartRecordingHint, &F::avviaAcquisizioneButton_,
     &F::AvviaAcquisizioneClick, kHidden},
    {"FermaAcquisizioneSpeedButton", {55, 3, 42, 38}, QStyle::SP_DialogCloseButton,
     "Finisci Acquisizione", Msg::StopRecordingHint, &F::fermaAcquisizioneButton_,
     &F::FermaAcquisizioneClick, kHidden},
    {"AvviaConsoleSpeedButton", {125, 3, 44, 38}, QStyle::SP_MediaPlay, "Avvia Console",
     Msg::StartConsoleHint, &F::avviaConsoleButton_, &F::AvviaConsoleClick, kHidden},
    {"FermaConsoleSpeedButton", {174, 3, 43, 38}, QStyle::SP_MediaStop, "Ferma Console",
     Msg::StopConsoleHint, &F::fermaConsoleButton_, &F::FermaConsoleClick, kHidden},
    {"DiagnosiSpeedButton", {270, 4, 37, 37}, QStyle::SP_MessageBoxWarning, "Diagnosi",
     kNoMessage, &F::diagnosiButton_, &F::DiagnosticaClick, kOn},
    {"FineLineaSpeedButton", {313, 5, 35, 36}, QStyle::SP_FileDialogDetailedView, "Fine Linea",
     kNoMessage, &F::fineLineaButton_, &F::FineLineaClick, kOn},
};
// clang-format on

const std::string TMainForm::kDeviceFilter =
    "Console Files (CNS*.dcn)|Cns*.dcn;CNS*.dcn;Cns*.DCN;CNS*.DCN";
const std::string TMainForm::kEcuDeviceFilter =
    "Console Files (Cns*.DCN)|Cns*.dcn;CNS*.dcn;Cns*.DCN;CNS*.DCN";
const std::string TMainForm::kMessageFilter = "File *.dvl|*.lng;*.DVL";

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
    setObjectName("MainForm");
    setWindowTitle(kDesignedCaption);
    setWindowIcon(ConsoleIcon());
    QFont font = SansFont(8);
    font.setPixelSize(11);
    setFont(font);
    setGeometry(112, 129, 772, 587);

    BuildMenu();
    menuKeys_ = new MenuKeys(this, menuBar());
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* speedButtonPanel = new QWidget(central);
    speedButtonPanel->setObjectName("SpeedButtonPanel");
    speedButtonPanel->setFixedHeight(49);
    BuildSpeedButtons(speedButtonPanel);
    layout->addWidget(speedButtonPanel);

    pageControl_ = new QTabWidget(central);
    pageControl_->setObjectName("PageControl");
    consolePage_ = new TConsolePage(pageControl_);
    pageControl_->addTab(consolePage_, "Console");
    trendPage_ = new TTrendPage(pageControl_, &messages_);
    pageControl_->addTab(trendPage_, "Trend");
    connect(pageControl_, &QTabWidget::currentChanged, this, [this] { PageControlChange(); });
    layout->addWidget(pageControl_, 1);
    setCentralWidget(central);

    BuildStatusBar();

    deviceDialog_ = {"Seleziona Dispositivo", kDeviceFilter, ""};

    // Windows larger than the screen are cut down to it.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize room = screen->availableGeometry().size();
        for (QWidget* window : QApplication::topLevelWidgets())
            window->resize(std::min(window->width(), room.width()),
                           std::min(window->height(), room.height()));
    }

    startFolder_ = CurrentFolder();
    settings_.Open(startFolder_);

    createGuard_ = true;
    showGuard_ = true;
    FormCreate();
    FormShow();
    FormResize();

    if (!fields_.ConsoleDeviceFile.empty()) {
        if (FileExists(fields_.ConsoleDeviceFile))
            OpenConsoleDevice(fields_.ConsoleDeviceFile);
        else
            DispositivoClick();
    }
}

TMainForm::~TMainForm() {
    QApplication::instance()->removeEventFilter(this);
    // The worker changes this window's controls until it is gone.
    StopAcquisition();
    DestroyDisplay();
}

void TMainForm::BuildMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName("MainMenu");
    QMenu* menu = nullptr;
    for (const MenuEntry& entry : kMenu) {
        if (entry.menu) {
            menu = this->*entry.menu = bar->addMenu(entry.caption);
            menu->setObjectName(entry.name);
            menu->menuAction()->setObjectName(QString(entry.name) + "Item");
            if (entry.state & kOff)
                EnableMenu(menu, false);
            continue;
        }
        QAction* item = this->*entry.item = entry.state & kOnTheBar
                                                ? bar->addAction(entry.caption)
                                                : menu->addAction(entry.caption);
        item->setObjectName(entry.name);
        item->setEnabled(!(entry.state & kOff));
        item->setVisible(!(entry.state & kHidden));
        item->setCheckable(entry.state & kCheckable);
        if (entry.command)
            connect(item, &QAction::triggered, this, [this, c = entry.command] { (this->*c)(); });
    }
}

void TMainForm::BuildSpeedButtons(QWidget* panel) {
    for (const SpeedButton& entry : kSpeedButtons) {
        auto* button = this->*entry.button = new QToolButton(panel);
        button->setObjectName(entry.name);
        button->setGeometry(entry.bounds);
        button->setIcon(panel->style()->standardIcon(entry.glyph));
        button->setIconSize(entry.bounds.size() - QSize(12, 12));
        button->setAutoRaise(true);
        button->setToolTip(PlainHint(entry.hint));
        if (entry.state & kHidden)
            button->setVisible(false);
        connect(button, &QToolButton::clicked, this, [this, c = entry.command] { (this->*c)(); });
    }

    multiMapWarningLabel_ = new QLabel(panel);
    multiMapWarningLabel_->setObjectName("MlutiMapWarningLabel");
    multiMapWarningLabel_->setTextFormat(Qt::PlainText);
    QFont font = multiMapWarningLabel_->font();
    font.setPixelSize(15);
    multiMapWarningLabel_->setFont(font);
    multiMapWarningLabel_->setStyleSheet("color: black");
    multiMapWarningLabel_->move(282, 4);
    multiMapWarningLabel_->setVisible(false);
}

void TMainForm::BuildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName("StatusBar");
    statusPanels_ = std::make_unique<StatusPanels>(bar);
    productionPanel_ = new ProductionPanel(bar, [this] {
        return NoticeTexts{Message(AddedMessage::ProductionRecordQueued),
                           Message(AddedMessage::ProductionRecordsWaiting),
                           Message(AddedMessage::ProductionRecordLost),
                           Message(AddedMessage::ProductionRecordsSent)};
    });
}

void TMainForm::SendRecordsTo(RecordSink* records) {
    records_ = records;
    productionPanel_->Follow(records);
}

// ---- window events

void TMainForm::FormCreate() {
    if (!createGuard_)
        return;
    consolePage_->Clear();
    fields_.SerialSettings = SerialSettings();
    captionPrefix_ = kCaptionPrefix;
    consolePacket_.reset();
    calibrationEnabled_ = false;
}

void TMainForm::FormShow() {
    if (!showGuard_)
        return;
    if (!keyPreview_) {
        keyPreview_ = true;
        QApplication::instance()->installEventFilter(this);
    }
    ShowMaximized(*this);
    ReadSettings();
    LoadMessages();
    ApplyMessages();
}

void TMainForm::FormResize() {
    consolePage_->Fit();
    consolePage_->ZoomAgain();
}

void TMainForm::FormCloseQuery(QCloseEvent* event) {
    // Stays open unless every step below went through.
    event->ignore();
    if (AppDialogs().Message(Message(Msg::ExitQuestion), Message(Msg::ExitCaption),
                             Dialogs::Icon::Warning, Dialogs::Buttons::YesNo,
                             Dialogs::Answer::No) != Dialogs::Answer::Yes) {
        // Staying open: an open map may be saved now.
        if (!mapFile_.empty() && calibrationSet_ &&
            AppDialogs().Message(Message(Msg::SaveMapQuestion) + mapFile_ + " ?",
                                 Message(Msg::ExitCaption), Dialogs::Icon::Information,
                                 Dialogs::Buttons::YesNo) == Dialogs::Answer::Yes)
            SalvaClick();
        return;
    }
    std::optional<std::string> failure;
    {
        BusyCursor busy;
        StopAcquisition();
        failure = WriteSettings();
    }
    // The file still holds the previous settings: ending now loses the ones in memory.
    if (failure &&
        AppDialogs().Message(*failure + "\n" + Message(AddedMessage::ExitWithoutSaving),
                             Message(AddedMessage::SettingsCaption), Dialogs::Icon::Warning,
                             Dialogs::Buttons::YesNo, Dialogs::Answer::No) != Dialogs::Answer::Yes)
        return;
    messages_.Clear();
    closed_ = true;
    event->accept();
}

void TMainForm::FormKeyDown(QKeyEvent*) {}

void TMainForm::PageControlChange() {
    if (pageControl_->currentWidget() != consolePage_)
        return;
    consolePage_->Reshow();
    consolePage_->LayOut();
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TMainForm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TMainForm::closeEvent(QCloseEvent* event) {
    if (closed_) {
        event->accept();
        return;
    }
    FormCloseQuery(event);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (keyPreview_ && event->type() == QEvent::KeyPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == this)
            FormKeyDown(static_cast<QKeyEvent*>(event));
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- settings and messages

void TMainForm::ReadSettings() {
    ConsoleSettings::ReadResult result;
    {
        BusyCursor busy;
        result = settings_.ReadSettings(fields_);
    }
    if (result.disableConsoleCommands) {
        avviaConsole_->setEnabled(false);
        fermaConsole_->setEnabled(false);
        zoom_->setEnabled(false);
        ripristina_->setEnabled(false);
        EnableMenu(dataLogger_, false);
    }
    if (result.closeWindow)
        close();
}

std::optional<std::string> TMainForm::WriteSettings() {
    return settings_.TryWriteSettings(fields_, consolePacket_.get());
}

void TMainForm::WriteSettingsOrWarn() {
    if (const auto failure = WriteSettings())
        AppDialogs().Message(*failure + "\n" + Message(AddedMessage::SettingsKeptInMemory),
                             Message(AddedMessage::SettingsCaption), Dialogs::Icon::Warning,
                             Dialogs::Buttons::Ok);
}

void TMainForm::LoadMessages() {
    if (LoadConsoleMessages(fields_.MessagesFile, messages_))
        return;
    AppDialogs().Message("Messages File Not Found", "Loading Messages", Dialogs::Icon::Information,
                         Dialogs::Buttons::Ok);
    // The console shows no text without a message file: the dialog comes back until one is
    // picked.
    const FileDialogState dialog{"", kMessageFilter, ""};
    std::optional<std::string> picked;
    while (!(picked = RunFileDialog(dialog)))
        ;
    fields_.MessagesFile = *picked;
    LoadMessages();
    ApplyMessages();
    WriteSettingsOrWarn();
}

void TMainForm::ApplyMessages() {
    if (messages_.Count() == 0)
        return;
    for (const MenuEntry& entry : kMenu) {
        if (entry.message == kNoMessage)
            continue;
        const QString text = MenuText(Message(entry.message));
        if (entry.menu)
            (this->*entry.menu)->setTitle(text);
        else
            (this->*entry.item)->setText(text);
    }
    pageControl_->setTabText(0, MenuText(Message(Msg::ConsolePageFirst)));
    statusPanels_->ApplyMessages(messages_);
    pageControl_->setTabText(0, MenuText(Message(Msg::ConsolePage)));
    pageControl_->setTabText(1, MenuText(Message(Msg::TrendPage)));
    trendPage_->ApplyMessages();
    for (const SpeedButton& entry : kSpeedButtons)
        if (entry.message != kNoMessage)
            (this->*entry.button)->setToolTip(PlainHint(Message(entry.message)));
    consolePage_->SetTitle(Message(Msg::LiveData));
    multiMapWarningLabel_->setText(Q(Message(Msg::MultiMapWarning)));
    menuKeys_->Update();
}

void TMainForm::LinguaggioClick() {
    const DialogKept kept(deviceDialog_);
    deviceDialog_ = {"", kMessageFilter, ""};
    if (const auto picked = RunFileDialog(deviceDialog_)) {
        fields_.MessagesFile = *picked;
        LoadMessages();
        ApplyMessages();
    }
}

// ---- console start and stop

bool TMainForm::ConnectEcu() {
    ConsoleStart::Identification identification;
    {
        BusyCursor busy;
        identification = start_.IdentifyEcu();
    }
    if (const auto& failure = identification.failure) {
        FailureBox(*failure, failure->Message() == Msg::EcuNotIdentified ? Msg::EcuIdentification
                                                                         : Msg::SerialPort);
        return false;
    }
    const ConsoleStart::Outcome outcome =
        start_.ConnectEcu(identification.ecu, calibrationFile_, *this);
    if (outcome.result == ConsoleStart::Outcome::Result::Unchanged)
        return true;
    calibrationFile_ = outcome.calibrationFile;
    if (outcome.result == ConsoleStart::Outcome::Result::NoDeviceFile)
        return false;
    if (outcome.load) {
        OpenConsoleDevice(outcome.deviceFile);
        // Its close question may have been answered Yes.
        if (closed_)
            return false;
    }
    if (!outcome.calibrationStays()) {
        // A new calibration comes only with calibration on.
        calibrationSet_.reset();
        calibration_.reset();
        if (calibrationEnabled_ && !LoadCalibration(outcome.calibrationPath))
            return false;
    }
    // A start folder that takes no file does not keep the console from running.
    WriteSettingsOrWarn();
    return true;
}

std::optional<std::string> TMainForm::AskForDeviceFile(const std::string&) {
    const DialogKept kept(deviceDialog_);
    deviceDialog_.filter = kEcuDeviceFilter;
    deviceDialog_.fileName.clear();
    return RunFileDialog(deviceDialog_);
}

bool TMainForm::LoadCalibration(const std::string& calibrationPath) {
    std::string code;
    try {
        code = ParseCalibrationFileName(calibrationPath).code;
    } catch (const EZirIzi&) {
        ErrorBox(Msg::CannotUseDescriptor, Msg::CalibrationDescriptor);
        return false;
    }
    // A descriptor that raises leaves no calibration behind.
    auto device = std::make_unique<CalibrationDevice>();
    const bool loaded = device->LoadDevice(calibrationPath);
    multiMap_ = device->MultiMapWarning();
    multiMapWarningLabel_->setVisible(multiMap_);
    if (!loaded) {
        AppDialogs().Message(Message(Msg::CannotUseDescriptor) + ": LoadDevice().",
                             Message(Msg::CalibrationDescriptor), Dialogs::Icon::Error,
                             Dialogs::Buttons::Ok);
        calibrationEnabled_ = false;
    }
    calibrationSet_ = std::make_unique<Tabella>(device->BlockSize(), device->BlockAddresses(),
                                                device->BlockCount(), code);
    calibration_ = std::move(device);
    return true;
}

void TMainForm::OpenConsoleDevice(const std::string& path) {
    BusyCursor busy;
    StopAcquisition();

    // What the load left stands even when it failed: the dialogs read it as it is.
    device_ = ConsoleStart::Load(path);
    device_->CheckLoaded();

    fields_.ConsoleDeviceFile = path;
    const std::string fileName = FileNamePart(path);
    setWindowTitle(Q(captionPrefix_ + " [" + fileName + "]"));

    // The viewer and the data window show the old packet: they go before it does.
    DestroyDisplay();
    consolePacket_.reset();
    try {
        consolePacket_ = BuildConsolePacket(*device_);
    } catch (...) {
        EnterNoPacketState();
        throw;
    }
    if (!consolePacket_) {
        EnterNoPacketState();
        UnusableDeviceBox(fileName);
        close();
        return;
    }

    avviaConsole_->setEnabled(true);
    zoom_->setEnabled(true);
    ripristina_->setEnabled(true);
    EnableMenu(dataLogger_, false);
    avviaConsoleButton_->setVisible(true);

    if (settings_.ApplyChannelSettings(*consolePacket_).closeWindow)
        close();

    consolePage_->ShowPacket(consolePacket_.get(),
                             messages_.Count() > 0 ? Message(Msg::LiveData) : std::string());
    trendPage_->SetPacket(consolePacket_.get(), startFolder_);

    start_.ReadSerialSettingsFromDevice(*device_);
    opzioni_->setEnabled(true);
}

void TMainForm::StopAcquisition() {
    run_.Stop();
}

void TMainForm::AvviaConsoleClick() {
    if (run_.Running())
        return;
    if (!ConnectEcu())
        return;
    if (!consolePacket_) {
        UnusableDeviceBox(FileNamePart(fields_.ConsoleDeviceFile));
        return;
    }
    runMessages_ = messages_;
    // File dialogs opened while the console runs start among its recordings.
    SetCurrentFolder(DataLogger::DataFolder(startFolder_));
    run_.Start({startFolder_, fields_.ConsoleDeviceFile, fields_.SerialSettings, {}, false},
               messages_, *consolePacket_);
}

void TMainForm::FermaConsoleClick() {
    BusyCursor busy;
    StopAcquisition();
}

void TMainForm::DispositivoClick() {
    deviceDialog_.title = Message(Msg::SelectConsoleDevice);
    deviceDialog_.fileName.clear();
    if (const auto path = RunFileDialog(deviceDialog_)) {
        multiMapWarningLabel_->setVisible(false);
        OpenConsoleDevice(*path);
    }
}

// ---- the other commands

void TMainForm::EsciClick() {
    close();
}

void TMainForm::ZoomClick() {
    consolePage_->ToggleZoom();
    // The action toggles itself when triggered; the mark follows the layout only.
    zoom_->setChecked(consolePage_->Zoomed());
}

void TMainForm::RipristinaClick() {
    consolePage_->Fit();
}

void TMainForm::OpzioniClick() {
    // The worker waits while the dialog changes what it shows.
    const ConsoleRun::Hold hold = run_.Suspend();
    {
        TOpzioniForm dialog(this, &messages_, consolePage_->Viewer(), consolePacket_.get());
        dialog.SetSaveAction([this] { WriteSettingsOrWarn(); });
        dialog.exec();
    }
    consolePage_->ZoomAgain();
    trendPage_->FollowShown();
}

void TMainForm::PortaClick() {
    TSelCOMForm dialog(this, &messages_);
    dialog.SelectPort(fields_.SerialSettings.portName);
    dialog.exec();
    fields_.SerialSettings.portName = dialog.PortName();
}

void TMainForm::BaudRateClick() {
    TBaudRateForm dialog(this, fields_.SerialSettings);
    dialog.exec();
    fields_.SerialSettings.baudRate = dialog.BaudRate();
}

std::unique_ptr<ComPort> TMainForm::OpenWorkshopPort() const {
    WorkshopPort opened = WorkshopPort::Open(fields_.SerialSettings, messages_);
    if (opened.failure)
        FailureBox(*opened.failure, Msg::SerialPort);
    return std::move(opened.port);
}

std::string TMainForm::WorkshopDevice() const {
    const std::string& name = fields_.SerialSettings.portName;
    return PortNames::Resolve(name).value_or(name);
}

void TMainForm::DiagnosticaClick() {
    TDiagnosiForm dialog(this, messages_);
    ShowWorkshopDialog(dialog);
}

void TMainForm::FineLineaClick() {
    TFineLineaForm dialog(this, messages_);
    dialog.SetDevice(device_.get());
    ShowWorkshopDialog(dialog);
}

template <class Dialog> void TMainForm::ShowWorkshopDialog(Dialog& dialog) {
    // The dialog lives longer than the port it borrows.
    if (const std::unique_ptr<ComPort> port = OpenWorkshopPort()) {
        dialog.SetPort(port.get());
        dialog.SetPortDevice(WorkshopDevice());
        dialog.SendRecordsTo(records_);
        dialog.exec();
        dialog.SetPort(nullptr);
    }
}

// ---- calibration maps and the throttle calibration

void TMainForm::ApriMappaClick() {
    if (!ConnectEcu() || !calibrationEnabled_ || !calibrationSet_)
        return;
    const std::string filter = deviceDialog_.filter;
    deviceDialog_.title = Message(Msg::OpenMapFile);
    deviceDialog_.filter = kMapOpenFilter;
    deviceDialog_.fileName.clear();
    std::optional<std::string> path;
    try {
        path = RunFileDialog(deviceDialog_);
    } catch (...) {
        deviceDialog_.filter = filter;
        throw;
    }
    deviceDialog_.filter = filter;
    if (!path)
        return;

    const MapOpening opening = [&] {
        BusyCursor busy;
        TransferProgress progress(this);
        return CalibrationWorkflow(messages_, fields_.SerialSettings)
            .OpenMap(*calibrationSet_, calibrationFile_, *path, progress,
                     TPasswordForm::Prompt(this));
    }();
    ShowNotice(opening.notice);
    if (!opening.Current())
        return;
    mapFile_ = *path;
    setWindowTitle(Q(captionPrefix_ + " [" + FileNamePart(fields_.ConsoleDeviceFile) + "]"));
    salvaCome_->setEnabled(true);
    salva_->setEnabled(true);
}

void TMainForm::SalvaClick() {
    ShowNotice(CalibrationWorkflow(messages_, fields_.SerialSettings)
                   .SaveMap(calibrationSet_.get(), mapFile_)
                   .notice);
}

void TMainForm::SalvaComeClick() {
    if (const auto path = AppDialogs().SaveFile(
            Message(Msg::SaveMapFileAs), QtFilter(kMapSaveFilter), DialogStart(startFolder_)))
        ShowNotice(CalibrationWorkflow(messages_, fields_.SerialSettings)
                       .SaveMapAs(calibrationSet_.get(), *path)
                       .notice);
}

void TMainForm::TPSCalClick() {
    TTPSCalibrationForm dialog(this);
    dialog.Prepare(calibration_ ? &calibration_->Elements() : nullptr, calibrationSet_.get(),
                   calibration_ ? calibration_->BlockCount() : 0, &fields_.SerialSettings,
                   calibration_ ? calibration_->ElementCount() : 0, device_.get(), &messages_);
    // The dialog takes the keys while it is open.
    const bool preview = keyPreview_;
    keyPreview_ = false;
    struct Restore {
        bool& flag;
        bool value;
        ~Restore() { flag = value; }
    } restore{keyPreview_, preview};
    if (dialog.exec() != QDialog::Accepted || !calibrationSet_)
        return;
    const CalibrationWorkflow workflow(messages_, fields_.SerialSettings);
    const ThrottleWriting writing = [&] {
        BusyCursor busy;
        TransferProgress progress(this);
        return workflow.WriteThrottle(*calibrationSet_, dialog.WriteAfterOk(), progress,
                                      TransferQuestion(), TPasswordForm::Prompt(this));
    }();
    ShowNotice(writing.notice);
    if (!writing.OffersSave() || ShowNotice(workflow.ThrottleSaveQuestion(),
                                            Dialogs::Buttons::YesNo) != Dialogs::Answer::Yes)
        return;
    if (const auto path = AppDialogs().SaveFile(Message(Msg::SaveMapFile), QtFilter(kMapSaveFilter),
                                                DialogStart(startFolder_)))
        ShowNotice(workflow.SaveThrottleMap(calibrationSet_.get(), *path).notice);
}

void TMainForm::AvviaAcquisizioneClick() {
    run_.SetLogging(true);
}

void TMainForm::FermaAcquisizioneClick() {
    run_.SetLogging(false);
}

void TMainForm::ApriRegistrazioneClick() {
    const std::string recordings = DataLogger::DataFolder(startFolder_);
    const std::string filter = Message(Msg::RecordingFiles) + " (*.tut *.med)";
    if (const auto path =
            AppDialogs().OpenFile(Message(Msg::OpenRecordingMenu), filter,
                                  FolderExists(recordings) ? recordings : startFolder_))
        OpenRecording(*path);
}

void TMainForm::OpenRecording(const std::string& path) {
    TRecordingViewer::Open(this, messages_, path);
}

// ---- the console run's reports

void TMainForm::Identifying() {
    ShowConsoleControls(true);
    ShowLoggerControls(false);
}

void TMainForm::Streaming() {
    statusPanels_->Streaming(runMessages_);
}

void TMainForm::FramesAccepted(int) {
    trendPage_->Accept(std::chrono::steady_clock::now());
}

void TMainForm::BadChecksums(int count) {
    statusPanels_->BadChecksums(runMessages_, count);
}

void TMainForm::Values(const std::vector<std::string>& texts) {
    consolePage_->SetValues(texts);
}

void TMainForm::RecordingStarted(const std::string& tutPath) {
    recordingPath_ = tutPath;
    ShowLoggerControls(true);
}

void TMainForm::RecordingTick(std::uint32_t tick) {
    statusPanels_->RecordingTick(runMessages_, tick, recordingPath_);
}

void TMainForm::RecordingStopped() {
    // The texts first: a message the file lacks ends the run before any control changes.
    statusPanels_->RecordingStopped(runMessages_);
    ShowLoggerControls(false);
}

void TMainForm::RecordingFailed(const std::string& path, int error) {
    const std::string text = Text(runMessages_, AddedMessage::RecordingStopped) + path + ": " +
                             std::generic_category().message(error);
    const std::string caption = Text(runMessages_, Msg::DataLogger);
    RecordingStopped();
    // Shown from the window's own loop, which keeps serving the worker while the box is open.
    QMetaObject::invokeMethod(
        this,
        [text, caption] {
            AppDialogs().Message(text, caption, Dialogs::Icon::Error, Dialogs::Buttons::Ok);
        },
        Qt::QueuedConnection);
}

void TMainForm::Stopping() {
    avviaAcquisizioneButton_->setVisible(false);
    fermaAcquisizioneButton_->setVisible(false);
    fermaConsole_->setEnabled(false);
    fermaConsoleButton_->setVisible(false);
    EnableMenu(dataLogger_, false);
}

void TMainForm::Error(const MessageFailure& failure) {
    AppDialogs().Message(failure.TextIn(runMessages_), TextIfAny(runMessages_, Msg::SerialPort),
                         Dialogs::Icon::Error, Dialogs::Buttons::Ok);
}

void TMainForm::Stopped() {
    statusPanels_->Stopped(runMessages_);
    ShowConsoleControls(false);
    avviaAcquisizioneButton_->setVisible(false);
    fermaAcquisizioneButton_->setVisible(false);
    // The run's recordings are no longer where the file dialogs should start.
    SetCurrentFolder(startFolder_);
}

void TMainForm::ShowConsoleControls(bool running) {
    avviaConsoleButton_->setVisible(!running);
    fermaConsoleButton_->setVisible(running);
    avviaConsole_->setEnabled(!running);
    fermaConsole_->setEnabled(running);
    EnableMenu(dataLogger_, running);
}

void TMainForm::ShowLoggerControls(bool recording) {
    avviaAcquisizione_->setEnabled(!recording);
    fermaAcquisizione_->setEnabled(recording);
    avviaAcquisizioneButton_->setVisible(!recording);
    fermaAcquisizioneButton_->setVisible(recording);
}

// ---- helpers

std::string TMainForm::Message(int n) const {
    return Text(messages_, n);
}

std::optional<std::string> TMainForm::RunFileDialog(const FileDialogState& dialog) const {
    return AppDialogs().OpenFile(dialog.title, QtFilter(dialog.filter),
                                 dialog.fileName.empty() ? DialogStart(startFolder_)
                                                         : dialog.fileName);
}

void TMainForm::ErrorBox(int text, int caption) const {
    FailureBox(text, caption);
}

void TMainForm::UnusableDeviceBox(const std::string& fileName) const {
    FailureBox({Msg::CannotUseDeviceFile, fileName}, Msg::ConsoleDevice);
}

void TMainForm::FailureBox(const MessageFailure& failure, int caption) const {
    AppDialogs().Message(failure.TextIn(messages_), Message(caption), Dialogs::Icon::Error,
                         Dialogs::Buttons::Ok);
}

void TMainForm::DestroyDisplay() {
    trendPage_->SetPacket(nullptr, startFolder_);
    consolePage_->Clear();
}

void TMainForm::EnterNoPacketState() {
    DestroyDisplay();
    opzioni_->setEnabled(false);
    zoom_->setEnabled(false);
    ripristina_->setEnabled(false);
    avviaConsole_->setEnabled(false);
    avviaConsoleButton_->setVisible(false);
}

} // namespace console
