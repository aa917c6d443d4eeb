#include "console/shell/CMainForm.h"

#include "console/calibration/CPasswordForm.h"
#include "console/calibration/CTPSCalibration.h"
#include "console/calibration/CalibrationDevice.h"
#include "console/calibration/CalibrationWorkflow.h"
#include "console/calibration/DeviceFileNames.h"
#include "console/calibration/Tabella.h"
#include "console/calibration/TransferProgress.h"
#include "console/calibration/TransferQuestion.h"
#include "console/config/Appcfg.h"
#include "console/display/AddedText.h"
#include "console/display/COpzioni.h"
#include "console/display/ConsoleIcon.h"
#include "console/display/FormPerVisualizzazioneDati.h"
#include "console/display/PannelloVisore.h"
#include "console/display/RecordingViewer.h"
#include "console/display/TrendPage.h"
#include "console/link/CBaudRateSel.h"
#include "console/link/CSelCOMForm.h"
#include "console/link/ComPort.h"
#include "console/live/BuildConsolePacket.h"
#include "console/live/ConsoleDevice.h"
#include "console/live/PacchettoCons.h"
#include "console/messages/AddedMessages.h"
#include "console/messages/PortOpenDetail.h"
#include "console/shell/EcuIdentity.h"
#include "console/shell/LoadMessages.h"
#include "console/trend/TrendChoice.h"
#include "console/workshop/CDiagnosiForm.h"
#include "console/workshop/CFineLineaForm.h"
#include "platform/files/Files.h"
#include "platform/production/ProductionNotice.h"
#include "platform/production/RecordSender.h"
#include "platform/serial/PortNames.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Maximize.h"
#include "platform/ui/MenuKeys.h"
#include "platform/ui/Mnemonic.h"
#include "platform/ui/QtFilter.h"
#include "platform/ui/TextFit.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <system_error>

namespace console {

using namespace platform;

namespace {

const QString kDesignedCaption = "Tollmar 2.0.0.x - OEM - Marvessa";
const std::string kCaptionPrefix = "Tollmar 1.0.1.0 - OEM - Marvessa : ";
const std::string kNoDevice = "NO_DEVICE";
const std::string kMapOpenFilter = "Mappa Files (*.mpp)|*.mpp;*.MPP";
const std::string kMapSaveFilter = "Files Mappa (*.mpp)|*.mpp;*.MPP";
constexpr int kTimerMs = 100;
constexpr std::array<int, 4> kPanelWidths = {100, 420, 75, 150};

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Message texts read as they are; a '&' in them is no keyboard shortcut.
QString MenuText(const std::string& text) {
    return WithoutMnemonic(Q(text));
}

// Tool tips take rich text when it looks like it; message texts must not be interpreted.
QString PlainHint(const std::string& text) {
    return "<p style='white-space:pre'>" + Q(text).toHtmlEscaped() + "</p>";
}

// Where a file dialog with no file name starts: the user's data folder when the console works
// there (it holds the user's copies of the installed files), else the installed data files,
// else the current folder.
std::string DialogStart(const std::string& startFolder) {
    std::error_code error;
    if (std::filesystem::equivalent(startFolder, UserDataFolder(), error))
        return startFolder;
    const std::string shipped = InstalledDataFolder();
    return shipped.empty() ? CurrentFolder() : shipped;
}

QAction* AddItem(QMenu* menu, const char* name, const char* caption) {
    QAction* item = menu->addAction(caption);
    item->setObjectName(name);
    return item;
}

QMenu* AddMenu(QMenuBar* bar, const char* name, const char* caption) {
    QMenu* menu = bar->addMenu(caption);
    menu->setObjectName(name);
    menu->menuAction()->setObjectName(QString(name) + "Item");
    return menu;
}

void EnableMenu(QMenu* menu, bool enabled) {
    menu->setEnabled(enabled);
    menu->menuAction()->setEnabled(enabled);
}

QToolButton* AddSpeedButton(QWidget* panel, const char* name, const QRect& bounds,
                            QStyle::StandardPixmap glyph, const char* hint) {
    auto* button = new QToolButton(panel);
    button->setObjectName(name);
    button->setGeometry(bounds);
    button->setIcon(panel->style()->standardIcon(glyph));
    button->setIconSize(QSize(bounds.width() - 12, bounds.height() - 12));
    button->setAutoRaise(true);
    button->setToolTip(PlainHint(hint));
    return button;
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

} // namespace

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
    consolePage_ = new QWidget(pageControl_);
    consolePage_->setObjectName("Console");
    auto* pageLayout = new QVBoxLayout(consolePage_);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    visPanel_ = new QMdiArea(consolePage_);
    visPanel_->setObjectName("VisPanel");
    visPanel_->setFrameShape(QFrame::NoFrame);
    pageLayout->addWidget(visPanel_);
    pageControl_->addTab(consolePage_, "Console");
    trendPage_ = new TTrendPage(pageControl_, &messages_);
    pageControl_->addTab(trendPage_, "Trend");
    connect(pageControl_, &QTabWidget::currentChanged, this, [this] { PageControlChange(); });
    layout->addWidget(pageControl_, 1);
    setCentralWidget(central);

    BuildStatusBar();

    countTimer_ = new QTimer(this);
    countTimer_->setObjectName("CountTimer");
    countTimer_->setInterval(kTimerMs);
    connect(countTimer_, &QTimer::timeout, this, [this] { ++tickCount_; });
    countTimer_->start();
    medTimer_ = new QTimer(this);
    medTimer_->setObjectName("MedTimer");
    medTimer_->setInterval(kTimerMs);
    connect(medTimer_, &QTimer::timeout, this, [this] { ++averageTickCount_; });
    medTimer_->start();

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
    trendPage_->SetPacket(nullptr, startFolder_);
    viewer_.reset();
}

void TMainForm::BuildMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName("MainMenu");

    apri_ = AddMenu(bar, "Apri", "Apri");
    salvaCome_ = AddItem(apri_, "SalvaCome", "Salva Come...");
    salva_ = AddItem(apri_, "Salva", "Salva");
    dispositivo_ = AddItem(apri_, "Dispositivo", "Modello...");
    opzioni_ = AddItem(apri_, "Opzioni", "Opzioni...");
    apriRegistrazione_ = AddItem(apri_, "ApriRegistrazione", "Registrazione...");
    esci_ = AddItem(apri_, "Esci", "Esci");
    salvaCome_->setEnabled(false);
    salva_->setEnabled(false);
    opzioni_->setEnabled(false);
    connect(salvaCome_, &QAction::triggered, this, [this] { SalvaComeClick(); });
    connect(salva_, &QAction::triggered, this, [this] { SalvaClick(); });
    connect(dispositivo_, &QAction::triggered, this, [this] { DispositivoClick(); });
    connect(opzioni_, &QAction::triggered, this, [this] { OpzioniClick(); });
    connect(apriRegistrazione_, &QAction::triggered, this, [this] { ApriRegistrazioneClick(); });
    connect(esci_, &QAction::triggered, this, [this] { EsciClick(); });

    consoleMenu_ = AddMenu(bar, "ConsoleMenu", "Console");
    avviaConsole_ = AddItem(consoleMenu_, "AvviaConsole", "Avvia");
    fermaConsole_ = AddItem(consoleMenu_, "FermaConsole", "Ferma");
    zoom_ = AddItem(consoleMenu_, "Zoom", "Zoom");
    ripristina_ = AddItem(consoleMenu_, "Ripristina", "Ripristina");
    linguaggio_ = AddItem(consoleMenu_, "Linguaggio", "Linguaggio");
    codici_ = AddItem(consoleMenu_, "Codici", "Codici");
    fermaConsole_->setEnabled(false);
    zoom_->setCheckable(true);
    connect(avviaConsole_, &QAction::triggered, this, [this] { AvviaConsoleClick(); });
    connect(fermaConsole_, &QAction::triggered, this, [this] { FermaConsoleClick(); });
    connect(zoom_, &QAction::triggered, this, [this] { ZoomClick(); });
    connect(ripristina_, &QAction::triggered, this, [this] { RipristinaClick(); });
    connect(linguaggio_, &QAction::triggered, this, [this] { LinguaggioClick(); });

    dataLogger_ = AddMenu(bar, "DataLogger", "DataLogger");
    avviaAcquisizione_ = AddItem(dataLogger_, "AvviaAcquisizione", "Avvia");
    fermaAcquisizione_ = AddItem(dataLogger_, "FermaAcquisizione", "Ferma");
    EnableMenu(dataLogger_, false);
    connect(avviaAcquisizione_, &QAction::triggered, this, [this] { AvviaAcquisizioneClick(); });
    connect(fermaAcquisizione_, &QAction::triggered, this, [this] { FermaAcquisizioneClick(); });

    com_ = AddMenu(bar, "COM", "COM");
    porta_ = AddItem(com_, "Porta", "Porta...");
    baudRate_ = AddItem(com_, "BaudRate", "BaudRate...");
    baudRate_->setVisible(false);
    connect(porta_, &QAction::triggered, this, [this] { PortaClick(); });
    connect(baudRate_, &QAction::triggered, this, [this] { BaudRateClick(); });

    diagnostica_ = bar->addAction("Diagnostica");
    diagnostica_->setObjectName("Diagnostica");
    fineLinea_ = bar->addAction("Fine Linea");
    fineLinea_->setObjectName("FineLinea");
    connect(diagnostica_, &QAction::triggered, this, [this] { DiagnosticaClick(); });
    connect(fineLinea_, &QAction::triggered, this, [this] { FineLineaClick(); });
}

void TMainForm::BuildSpeedButtons(QWidget* panel) {
    avviaAcquisizioneButton_ =
        AddSpeedButton(panel, "AvviaAcquisizioneSpeedButton", QRect(6, 3, 43, 38),
                       QStyle::SP_DialogSaveButton, "Inizia Acquisizione");
    fermaAcquisizioneButton_ =
        AddSpeedButton(panel, "FermaAcquisizioneSpeedButton", QRect(55, 3, 42, 38),
                       QStyle::SP_DialogCloseButton, "Finisci Acquisizione");
    avviaConsoleButton_ = AddSpeedButton(panel, "AvviaConsoleSpeedButton", QRect(125, 3, 44, 38),
                                         QStyle::SP_MediaPlay, "Avvia Console");
    fermaConsoleButton_ = AddSpeedButton(panel, "FermaConsoleSpeedButton", QRect(174, 3, 43, 38),
                                         QStyle::SP_MediaStop, "Ferma Console");
    diagnosiButton_ = AddSpeedButton(panel, "DiagnosiSpeedButton", QRect(270, 4, 37, 37),
                                     QStyle::SP_MessageBoxWarning, "Diagnosi");
    fineLineaButton_ = AddSpeedButton(panel, "FineLineaSpeedButton", QRect(313, 5, 35, 36),
                                      QStyle::SP_FileDialogDetailedView, "Fine Linea");
    for (QToolButton* hidden : {avviaAcquisizioneButton_, fermaAcquisizioneButton_,
                                avviaConsoleButton_, fermaConsoleButton_})
        hidden->setVisible(false);
    connect(avviaAcquisizioneButton_, &QToolButton::clicked, this,
            [this] { AvviaAcquisizioneClick(); });
    connect(fermaAcquisizioneButton_, &QToolButton::clicked, this,
            [this] { FermaAcquisizioneClick(); });
    connect(avviaConsoleButton_, &QToolButton::clicked, this, [this] { AvviaConsoleClick(); });
    connect(fermaConsoleButton_, &QToolButton::clicked, this, [this] { FermaConsoleClick(); });
    connect(diagnosiButton_, &QToolButton::clicked, this, [this] { DiagnosticaClick(); });
    connect(fineLineaButton_, &QToolButton::clicked, this, [this] { FineLineaClick(); });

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
    const std::array<const char*, 4> texts = {"Chks", "File", "Tempo", "Stato"};
    for (int i = 0; i < 4; ++i) {
        // The file panel elides a long recording path in its middle, keeping the file name.
        auto* panel = i == 1 ? new ElidedLabel(texts[i], bar) : new QLabel(texts[i], bar);
        panel->setObjectName(QString("StatusPanel%1").arg(i));
        panel->setTextFormat(Qt::PlainText);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(i == 3 ? QFrame::Raised : QFrame::Sunken);
        if (i == 1) {
            // Its designed width where the bar has room; less, elided, where it has not.
            static_cast<ElidedLabel*>(panel)->SetPreferredWidth(kPanelWidths[i]);
            panel->setMaximumWidth(kPanelWidths[i]);
            bar->addWidget(panel);
        } else if (i < 3) {
            panel->setFixedWidth(kPanelWidths[i]);
            bar->addWidget(panel);
        } else {
            panel->setMinimumWidth(kPanelWidths[i]);
            bar->addWidget(panel, 1);
        }
        statusPanels_[i] = panel;
    }
    // Shown only while production records wait for their store, or one was lost.
    productionPanel_ = new QLabel(bar);
    productionPanel_->setObjectName("ProductionRecords");
    productionPanel_->setTextFormat(Qt::PlainText);
    productionPanel_->setFrameShape(QFrame::Panel);
    productionPanel_->setFrameShadow(QFrame::Sunken);
    productionPanel_->setVisible(false);
    bar->addPermanentWidget(productionPanel_);
    if (RecordSender* sender = RecordSender::Instance())
        connect(sender, &RecordSender::Written, this,
                [this](const ProductionRecord& record, const ProductionLog::Outcome& outcome) {
                    ShowRecordOutcome(record, outcome);
                });
}

void TMainForm::ShowRecordOutcome(const ProductionRecord& record,
                                  const ProductionLog::Outcome& outcome) {
    const NoticeTexts texts{Message(AddedMessage::ProductionRecordQueued),
                            Message(AddedMessage::ProductionRecordsWaiting),
                            Message(AddedMessage::ProductionRecordLost),
                            Message(AddedMessage::ProductionRecordsSent)};
    const StatusNotice notice = ProductionStatus(record, outcome, texts);
    productionPanel_->setText(Q(notice.text));
    productionPanel_->setToolTip(Q(notice.tip));
    productionPanel_->setVisible(notice.panel);
    if (!notice.passing.empty())
        statusBar()->showMessage(Q(notice.passing), 10000);
}

// The checksum and time panels widen, as little as needed, to their widest texts in this
// language: the error count and the tick count whole, whatever their number of digits.
void TMainForm::FitStatusPanels() {
    const QString errors = Q(Message(Msg::Errors)) + " " + Q(Message(Msg::Checksum)) + ": " +
                           QString::number(std::numeric_limits<int>::max());
    statusPanels_[0]->setFixedWidth(
        std::max(kPanelWidths[0], LabelWidthFor(statusPanels_[0], errors)));
    const QString ticks = QString::number(std::numeric_limits<std::uint32_t>::max());
    statusPanels_[2]->setFixedWidth(
        std::max({kPanelWidths[2], LabelWidthFor(statusPanels_[2], ticks),
                  LabelWidthFor(statusPanels_[2], Q(Message(Msg::Time)) + ":")}));
}

// ---- window events

void TMainForm::FormCreate() {
    if (!createGuard_)
        return;
    viewer_.reset();
    fields_.SerialSettings = SerialSettings();
    captionPrefix_ = kCaptionPrefix;
    acqThread_.reset();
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
    if (formPerVis_)
        formPerVis_->FormResize();
    if (viewer_ && zoomMark_)
        viewer_->ZoomLayout();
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
    ReshowDataWindow();
    LayOutViewer();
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
    // The window gets its real size only once shown, after the device was opened at start:
    // the viewer follows the data window's size.
    if (event->type() == QEvent::Resize && formPerVis_ && watched == formPerVis_.data())
        LayOutViewer();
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
    try {
        settings_.WriteSettings(fields_, consolePacket_.get());
    } catch (const EAppCfg& error) {
        // Only a file the system refused is survived; any other error is the document's own.
        if (error.SystemError() == 0)
            throw;
        return error.Message() + ": " + std::generic_category().message(error.SystemError());
    }
    return std::nullopt;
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
    apri_->setTitle(MenuText(Message(Msg::OpenMenu)));
    salvaCome_->setText(MenuText(Message(Msg::SaveAs)));
    salva_->setText(MenuText(Message(Msg::Save)));
    dispositivo_->setText(MenuText(Message(Msg::DeviceMenu)));
    opzioni_->setText(MenuText(Message(Msg::OptionsMenu)));
    apriRegistrazione_->setText(MenuText(AddedText(&messages_, Msg::OpenRecordingMenu)));
    esci_->setText(MenuText(Message(Msg::ExitMenu)));
    pageControl_->setTabText(0, MenuText(Message(Msg::ConsolePageFirst)));
    avviaConsole_->setText(MenuText(Message(Msg::Start)));
    fermaConsole_->setText(MenuText(Message(Msg::Stop)));
    zoom_->setText(MenuText(Message(Msg::Zoom)));
    ripristina_->setText(MenuText(Message(Msg::RestoreWindow)));
    linguaggio_->setText(MenuText(Message(Msg::LanguageMenu)));
    dataLogger_->setTitle(MenuText(Message(Msg::DataLogger)));
    avviaAcquisizione_->setText(MenuText(Message(Msg::StartRecordingMenu)));
    fermaAcquisizione_->setText(MenuText(Message(Msg::StopRecordingMenu)));
    com_->setTitle(MenuText(Message(Msg::ComMenu)));
    porta_->setText(MenuText(Message(Msg::PortMenu)));
    const int titles[] = {Msg::Checksum, Msg::File, Msg::Time, Msg::Status};
    for (int i = 0; i < 4; ++i)
        statusPanels_[i]->setText(Q(Message(titles[i])));
    FitStatusPanels();
    pageControl_->setTabText(0, MenuText(Message(Msg::ConsolePage)));
    pageControl_->setTabText(1, MenuText(AddedText(&messages_, Msg::TrendPage)));
    trendPage_->ApplyMessages();
    avviaAcquisizioneButton_->setToolTip(PlainHint(Message(Msg::StartRecordingHint)));
    fermaAcquisizioneButton_->setToolTip(PlainHint(Message(Msg::StopRecordingHint)));
    avviaConsoleButton_->setToolTip(PlainHint(Message(Msg::StartConsoleHint)));
    fermaConsoleButton_->setToolTip(PlainHint(Message(Msg::StopConsoleHint)));
    if (formPerVis_)
        formPerVis_->setWindowTitle(Q(Message(Msg::LiveData)));
    codici_->setText(MenuText(Message(Msg::Codes)));
    multiMapWarningLabel_->setText(Q(Message(Msg::MultiMapWarning)));
    diagnostica_->setText(MenuText(Message(Msg::DiagnosticsMenu)));
    fineLinea_->setText(MenuText(Message(Msg::EndOfLineMenu)));
    menuKeys_->Update();
}

void TMainForm::LinguaggioClick() {
    const FileDialogState remembered = deviceDialog_;
    deviceDialog_ = {"", kMessageFilter, ""};
    std::optional<std::string> picked;
    try {
        picked = RunFileDialog(deviceDialog_);
        if (picked) {
            fields_.MessagesFile = *picked;
            LoadMessages();
            ApplyMessages();
        }
    } catch (...) {
        deviceDialog_ = remembered;
        throw;
    }
    deviceDialog_ = remembered;
}

// ---- console start and stop

bool TMainForm::IdentifyEcu(EcuIdentity& ecu) {
    switch (ecu.Read(fields_.SerialSettings)) {
    case EcuIdentity::Result::PortFailed:
        PortErrorBox(ecu.portError);
        return false;
    case EcuIdentity::Result::NoAnswer:
        ErrorBox(Msg::EcuAnswersWrongly, Msg::SerialPort);
        return false;
    case EcuIdentity::Result::QueryFailed:
        ErrorBox(Msg::EcuNotIdentified, Msg::EcuIdentification);
        return false;
    case EcuIdentity::Result::Read:
        break;
    }
    return true;
}

bool TMainForm::ConnectEcu() {
    EcuIdentity ecu;
    bool identified = false;
    {
        BusyCursor busy;
        identified = IdentifyEcu(ecu);
    }
    if (!identified)
        return false;

    const std::string calibrationFile =
        CalibrationFileNameFor(ecu.calibrationCode, fields_.ConsoleDeviceFile);
    const DeviceFileName loaded = ParseConsoleFileName(fields_.ConsoleDeviceFile);
    if (calibrationFile_ != kNoDevice && calibrationFile_ == calibrationFile &&
        loaded.code == ecu.consoleCode)
        return true;

    calibrationFile_ = calibrationFile;
    const std::string calibrationPath = fields_.CalibrationFolder.empty()
                                            ? calibrationFile_
                                            : fields_.CalibrationFolder + "/" + calibrationFile_;

    if (loaded.code != ecu.consoleCode) {
        std::optional<std::string> path =
            FindConsoleDeviceFile(CurrentFolder(), ecu.consoleCode, fields_.ConsoleDeviceFile);
        if (!path) {
            const std::string filter = deviceDialog_.filter;
            deviceDialog_.filter = kEcuDeviceFilter;
            deviceDialog_.fileName.clear();
            path = RunFileDialog(deviceDialog_);
            deviceDialog_.filter = filter;
            if (path)
                fields_.ConsoleDeviceFile = *path;
        }
        if (!path)
            return false;
        OpenConsoleDevice(*path);
        // Its close question may have been answered Yes.
        if (closed_)
            return false;
    }

    // The previous start's calibration goes in any case; a new one comes only with
    // calibration on.
    calibrationSet_.reset();
    calibration_.reset();
    if (calibrationEnabled_ && !LoadCalibration(calibrationPath))
        return false;

    // A start folder that takes no file does not keep the console from running.
    WriteSettingsOrWarn();
    return true;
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
    device_ = std::make_unique<ConsoleDevice>(ConsoleDevice::Load(path));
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
        AppDialogs().Message(Message(Msg::CannotUseDeviceFile) + fileName,
                             Message(Msg::ConsoleDevice), Dialogs::Icon::Error,
                             Dialogs::Buttons::Ok);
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

    formPerVis_ = new TFormPerVis(visPanel_);
    formPerVis_->setWindowFlags(formPerVis_->windowFlags() | Qt::WindowMinMaxButtonsHint);
    if (messages_.Count() > 0)
        formPerVis_->setWindowTitle(Q(Message(Msg::LiveData)));
    formPerVis_->move(0, 0);
    formPerVis_->resize(visPanel_->viewport()->size());
    formPerVis_->show();
    viewer_ = std::make_unique<PannelloVisore>(formPerVis_, consolePacket_.get());
    trendPage_->SetPacket(consolePacket_.get(), startFolder_);

    ReadSerialSettingsFromDevice();
    opzioni_->setEnabled(true);
}

void TMainForm::ReadSerialSettingsFromDevice() {
    SerialSettings& serial = fields_.SerialSettings;
    if (!serial.portName.empty() || serial.baudRate >= 4800 || !device_)
        return;
    device_->Serial().ApplyTo(serial);
}

void TMainForm::StopAcquisition() {
    AcquisizioneTh* thread = acqThread_.get();
    if (!thread)
        return;
    thread->RequestStop();
    // The worker's window work runs in this thread: keep serving it while waiting. A command
    // served meanwhile may end the same worker; then it is no longer ours to touch.
    while (acqThread_.get() == thread && !thread->IsFinished()) {
        ProcessMessages();
        QThread::msleep(1);
    }
    if (acqThread_.get() == thread) {
        acqThread_.reset();
        SetCurrentFolder(startFolder_);
    }
}

void TMainForm::AcqThreadEnded(unsigned serial) {
    if (serial == threadSerial_ && acqThread_) {
        acqThread_.reset();
        SetCurrentFolder(startFolder_);
    }
}

void TMainForm::AvviaConsoleClick() {
    if (acqThread_)
        return;
    if (!ConnectEcu())
        return;
    if (!consolePacket_) {
        AppDialogs().Message(
            Message(Msg::CannotUseDeviceFile) + FileNamePart(fields_.ConsoleDeviceFile),
            Message(Msg::ConsoleDevice), Dialogs::Icon::Error, Dialogs::Buttons::Ok);
        return;
    }
    const unsigned serial = ++threadSerial_;
    // The worker tells of its own end from its thread; the window destroys it in its own.
    auto ended = [this, serial] {
        QMetaObject::invokeMethod(
            this, [this, serial] { AcqThreadEnded(serial); }, Qt::QueuedConnection);
    };
    runMessages_ = messages_;
    // File dialogs opened while the console runs start among its recordings.
    SetCurrentFolder(DataLogger::DataFolder(startFolder_));
    acqThread_ = std::make_unique<AcquisizioneTh>(
        startFolder_, messages_, fields_.ConsoleDeviceFile, averageTickCount_, tickCount_,
        *consolePacket_, *this, fields_.SerialSettings, bridge_, ended);
    tickCount_ = 0;
    averageTickCount_ = 0;
    acqThread_->Start();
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
    if (viewer_) {
        if (zoomMark_)
            viewer_->NormalLayout();
        else
            viewer_->ZoomLayout();
        zoomMark_ = !zoomMark_;
        ReshowDataWindow();
    }
    // The action toggles itself when triggered; the mark follows the layout only.
    zoom_->setChecked(zoomMark_);
}

void TMainForm::RipristinaClick() {
    if (formPerVis_)
        formPerVis_->FormResize();
}

void TMainForm::OpzioniClick() {
    AcquisizioneTh* thread = acqThread_.get();
    if (thread)
        thread->Suspend();
    {
        TOpzioniForm dialog(this, &messages_, viewer_.get(), consolePacket_.get());
        dialog.SetSaveAction([this] { WriteSettingsOrWarn(); });
        try {
            dialog.exec();
        } catch (...) {
            if (thread && acqThread_.get() == thread)
                thread->Resume();
            throw;
        }
    }
    if (viewer_ && zoomMark_)
        viewer_->ZoomLayout();
    trendPage_->FollowShown();
    if (thread && acqThread_.get() == thread)
        thread->Resume();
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

bool TMainForm::CheckWorkshopPort(ComPort& port) {
    if (port.Status() != 0) {
        PortErrorBox(port.OpenError());
        return false;
    }
    if (!port.Ping()) {
        ErrorBox(Msg::EcuAnswersWrongly, Msg::SerialPort);
        return false;
    }
    return true;
}

std::string TMainForm::WorkshopDevice() const {
    const std::string& name = fields_.SerialSettings.portName;
    return PortNames::Resolve(name).value_or(name);
}

void TMainForm::DiagnosticaClick() {
    TDiagnosiForm dialog(this, messages_);
    // The dialog lives longer than the port it borrows.
    {
        ComPort port(fields_.SerialSettings);
        if (CheckWorkshopPort(port)) {
            dialog.SetPort(&port);
            dialog.SetPortDevice(WorkshopDevice());
            dialog.exec();
            dialog.SetPort(nullptr);
        }
    }
}

void TMainForm::FineLineaClick() {
    TFineLineaForm dialog(this, messages_);
    {
        ComPort port(fields_.SerialSettings);
        if (CheckWorkshopPort(port)) {
            dialog.SetPort(&port);
            dialog.SetDevice(device_.get());
            dialog.SetPortDevice(WorkshopDevice());
            dialog.exec();
            dialog.SetPort(nullptr);
        }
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
    if (acqThread_)
        acqThread_->SetLogging(true);
}

void TMainForm::FermaAcquisizioneClick() {
    if (acqThread_)
        acqThread_->SetLogging(false);
}

void TMainForm::ApriRegistrazioneClick() {
    const std::string recordings = DataLogger::DataFolder(startFolder_);
    const std::string filter = AddedText(&messages_, Msg::RecordingFiles) + " (*.tut *.med)";
    if (const auto path =
            AppDialogs().OpenFile(AddedText(&messages_, Msg::OpenRecordingMenu), filter,
                                  FolderExists(recordings) ? recordings : startFolder_))
        OpenRecording(*path);
}

void TMainForm::OpenRecording(const std::string& path) {
    TRecordingViewer::Open(this, messages_, path);
}

// ---- the console run's reports

namespace {

// Text n, or nothing when a short message file lacks it.
std::string TextIfAny(const MessageList& texts, int n) {
    return n < texts.Count() ? texts.At(n) : std::string();
}

// "<errors> <panel 0's title>:", before the count of wrong frames.
std::string ChecksumStatus(const MessageList& texts) {
    return texts.At(Msg::Errors) + " " + texts.At(Msg::Checksum) + ":";
}

} // namespace

void TMainForm::Identifying() {
    avviaConsoleButton_->setVisible(false);
    fermaConsoleButton_->setVisible(true);
    avviaAcquisizioneButton_->setVisible(true);
    fermaAcquisizioneButton_->setVisible(false);
    avviaConsole_->setEnabled(false);
    fermaConsole_->setEnabled(true);
    avviaAcquisizione_->setEnabled(true);
    fermaAcquisizione_->setEnabled(false);
    EnableMenu(dataLogger_, true);
}

void TMainForm::Streaming() {
    const std::string panel0 = ChecksumStatus(runMessages_) + " 0";
    const std::string panel3 = runMessages_.At(Msg::ConsoleRunning);
    statusPanels_[0]->setText(Q(panel0));
    statusPanels_[3]->setText(Q(panel3));
}

void TMainForm::FramesAccepted(int) {
    trendPage_->Accept(std::chrono::steady_clock::now());
}

void TMainForm::BadChecksums(int count) {
    statusPanels_[0]->setText(Q(ChecksumStatus(runMessages_) + std::to_string(count)));
}

void TMainForm::Values(const std::vector<std::string>& texts) {
    if (!viewer_)
        return;
    for (std::size_t n = 0; n < texts.size(); ++n)
        viewer_->SetValueText(static_cast<int>(n), texts[n]);
}

void TMainForm::RecordingStarted(const std::string& tutPath) {
    recordingPath_ = tutPath;
    avviaAcquisizione_->setEnabled(false);
    fermaAcquisizione_->setEnabled(true);
    avviaAcquisizioneButton_->setVisible(false);
    fermaAcquisizioneButton_->setVisible(true);
}

void TMainForm::RecordingTick(std::uint32_t tick) {
    const std::string panel1 = runMessages_.At(Msg::Time) + ":" + recordingPath_;
    const std::string panel3 = runMessages_.At(Msg::Recording);
    statusPanels_[2]->setText(Q(std::to_string(tick)));
    statusPanels_[1]->setText(Q(panel1));
    statusPanels_[3]->setText(Q(panel3));
}

void TMainForm::RecordingStopped() {
    const std::string panel2 = runMessages_.At(Msg::Time) + ":";
    const std::string panel1 = runMessages_.At(Msg::File) + ":";
    const std::string panel3 = runMessages_.At(Msg::ConsoleRunning);
    avviaAcquisizione_->setEnabled(true);
    fermaAcquisizione_->setEnabled(false);
    avviaAcquisizioneButton_->setVisible(true);
    fermaAcquisizioneButton_->setVisible(false);
    statusPanels_[2]->setText(Q(panel2));
    statusPanels_[1]->setText(Q(panel1));
    statusPanels_[3]->setText(Q(panel3));
}

void TMainForm::RecordingFailed(const std::string& path, int error) {
    const std::string text = runMessages_.At(AddedMessage::RecordingStopped) + path + ": " +
                             std::generic_category().message(error);
    const std::string caption = runMessages_.At(Msg::DataLogger);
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

void TMainForm::Error(int message, const std::string& detail) {
    const std::string text = message < 0 ? detail : runMessages_.At(message) + detail;
    const std::string caption = TextIfAny(runMessages_, Msg::SerialPort);
    AppDialogs().Message(text, caption, Dialogs::Icon::Error, Dialogs::Buttons::Ok);
}

void TMainForm::Stopped() {
    // A short message file cannot be reported from here; its panels then stay blank.
    auto text = [this](int n) { return TextIfAny(runMessages_, n); };
    statusPanels_[0]->setText(Q(text(Msg::Errors) + " " + text(Msg::Checksum) + ":"));
    statusPanels_[1]->setText(Q(text(Msg::File) + ":"));
    statusPanels_[2]->setText(Q(text(Msg::Time) + ":"));
    statusPanels_[3]->setText(Q(text(Msg::ConsoleStopped)));
    EnableMenu(dataLogger_, false);
    avviaAcquisizioneButton_->setVisible(false);
    fermaAcquisizioneButton_->setVisible(false);
    fermaConsoleButton_->setVisible(false);
    avviaConsoleButton_->setVisible(true);
    avviaConsole_->setEnabled(true);
    fermaConsole_->setEnabled(false);
}

// ---- helpers

std::optional<std::string> TMainForm::RunFileDialog(const FileDialogState& dialog) const {
    return AppDialogs().OpenFile(dialog.title, QtFilter(dialog.filter),
                                 dialog.fileName.empty() ? DialogStart(startFolder_)
                                                         : dialog.fileName);
}

void TMainForm::ErrorBox(int text, int caption) const {
    AppDialogs().Message(Message(text), Message(caption), Dialogs::Icon::Error,
                         Dialogs::Buttons::Ok);
}

void TMainForm::PortErrorBox(const PortOpenError& error) const {
    std::string text = Message(Msg::CannotOpenSerialPort);
    if (const std::string detail = PortOpenDetail(error, messages_); !detail.empty())
        text += "\n" + detail;
    AppDialogs().Message(text, Message(Msg::SerialPort), Dialogs::Icon::Error,
                         Dialogs::Buttons::Ok);
}

void TMainForm::DestroyDisplay() {
    trendPage_->SetPacket(nullptr, startFolder_);
    viewer_.reset();
    delete formPerVis_.data();
}

void TMainForm::EnterNoPacketState() {
    DestroyDisplay();
    opzioni_->setEnabled(false);
    zoom_->setEnabled(false);
    ripristina_->setEnabled(false);
    avviaConsole_->setEnabled(false);
    avviaConsoleButton_->setVisible(false);
}

void TMainForm::LayOutViewer() {
    if (!viewer_)
        return;
    if (zoomMark_)
        viewer_->ZoomLayout();
    else
        viewer_->NormalLayout();
}

void TMainForm::ReshowDataWindow() {
    if (!formPerVis_)
        return;
    formPerVis_->hide();
    formPerVis_->show();
}

} // namespace console
