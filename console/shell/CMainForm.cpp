/*
 * Runs the console's main window: it builds the menus and speed buttons from two tables, and
 * connects the user's commands to the session, the acquisition run and the dialogs. The session
 * holds the settings, the messages, the device and its packet; the pages and the run only use that
 * packet, so the run is stopped and the pages cleared before it is replaced or the window goes.
 * While the console runs, its reports come back through methods such as Streaming, Values and
 * Stopped. What the user may press at each stage is decided in ShowControls from a ConsoleMoment.
 */
#include "console/shell/CMainForm.h"
#include "console/shell/ServiceSheetDialog.h"

#include "console/calibration/CalibrationCommands.h"
#include "console/display/COpzioni.h"
#include "console/display/ConsoleIcon.h"
#include "console/display/ConsolePage.h"
#include "console/display/RecordingViewer.h"
#include "console/display/TrendPage.h"
#include "console/link/CBaudRateSel.h"
#include "console/link/CSelCOMForm.h"
#include "console/link/ComPort.h"
#include "console/live/DataLogger.h"
#include "console/messages/AddedMessages.h"
#include "console/messages/MessageLanguage.h"
#include "console/messages/Text.h"
#include "console/shell/StatusPanels.h"
#include "console/workshop/CDiagnosiForm.h"
#include "console/workshop/CFineLineaForm.h"
#include "console/workshop/WorkshopPort.h"
#include "platform/files/Files.h"
#include "platform/production/ProductionSettings.h"
#include "platform/qt/QtText.h"
#include "platform/ui/AccessibleName.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Contrast.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/IconOnShow.h"
#include "platform/ui/Maximize.h"
#include "platform/ui/MenuKeys.h"
#include "platform/ui/Mnemonic.h"
#include "platform/ui/ProductionPanel.h"
#include "platform/ui/QtFilter.h"
#include "platform/ui/QtTranslation.h"
#include "platform/ui/WindowStop.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <utility>

namespace console {

using namespace platform;

namespace {

// Stands until a device file is opened. From then on the caption is the prefix below with the
// file's name in brackets.
const QString kDesignedCaption = "Tollmar 2.0.0.x - OEM - Marvessa";
const std::string kCaptionPrefix = "Tollmar 1.0.1.0 - OEM - Marvessa : ";

// Message texts read as they are; a '&' in them is no keyboard shortcut.
QString MenuText(const std::string& text) {
    return WithoutMnemonic(Q(text));
}

void EnableMenu(QMenu* menu, bool enabled) {
    // The bar shows a menu through its menuAction, so the menu and its entry are set together.
    menu->setEnabled(enabled);
    menu->menuAction()->setEnabled(enabled);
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
    // Becomes the object name of the entry; a menu's own entry on the bar gets it with "Item"
    // added.
    const char* name;
    const char* caption;
    // Looked up by ApplyMessages each time the messages change; with kNoMessage the caption above
    // stays in every language.
    int message;
    // Exactly one of menu and item is set in each row. It names the member of the window that
    // receives the new object, which is how ShowControls can reach it later.
    QMenu* TMainForm::*menu;
    QAction* TMainForm::*item;
    // May be null, and then triggering the entry calls nothing here.
    void (TMainForm::*command)();
    // EntryState values, which can be combined as they are separate bits; 0 means enabled and
    // shown.
    int state;
};

// One row for each button of the panel under the menu. The hint also serves as the accessible
// name, as the button shows only a glyph, and of the states only kHidden is looked at.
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
    {"SchedaServizio", "Scheda di servizio...", Msg::ServiceSheetMenu, nullptr, &F::schedaServizio_,
     &F::SchedaServizioClick, kOn},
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

// The bounds are pixels within the panel, which is 49 high. The four buttons for the console and
// the recording start hidden and are shown or hidden by ShowControls; the two workshop buttons are
// not in its list and stay visible.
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

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
    setObjectName("MainForm");
    setWindowTitle(kDesignedCaption);
    setWindowIcon(ConsoleIcon());
    QFont font = SansFont(8);
    font.setPixelSize(11);
    setFont(font);
    setGeometry(112, 129, 772, 587);

    // The menus, pages and status panels are all built before FormShow below, because reading the
    // settings and applying the messages already change them. MenuKeys takes the menu bar, so it
    // comes after this call.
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
    // The start shows the Console page: the Trend page waits until it is needed.
    trendPlaceholder_ = new QWidget(pageControl_);
    // The tab order is fixed: ApplyMessages names the Console tab by index 0 and this one by index
    // 1.
    pageControl_->addTab(trendPlaceholder_, "Trend");
    // Connected once both tabs are in. The first tab added becomes the current one, and that
    // change would otherwise already call PageControlChange.
    connect(pageControl_, &QTabWidget::currentChanged, this, [this] { PageControlChange(); });
    layout->addWidget(pageControl_, 1);
    setCentralWidget(central);

    BuildStatusBar();

    // Windows larger than the screen are cut down to it.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // The available area leaves out what the desktop keeps for itself, such as a task bar.
        const QSize room = screen->availableGeometry().size();
        for (QWidget* window : QApplication::topLevelWidgets())
            window->resize(std::min(window->width(), room.width()),
                           std::min(window->height(), room.height()));
    }

    session_.Open(CurrentFolder());

    // FormCreate and FormShow return at once until their guards are set, so neither does anything
    // on a half-built window.
    createGuard_ = true;
    showGuard_ = true;
    // Must come before FormShow: it resets the session, into which FormShow then reads the
    // settings.
    FormCreate();
    FormShow();
    FormResize();

    // A copy and not a reference to the field, because OpenConsoleDevice reads its path again
    // after the session has loaded the device. A remembered file that is gone leads to the dialog
    // for choosing another; with none remembered, no device is opened.
    if (const std::string remembered = session_.Fields().ConsoleDeviceFile; !remembered.empty()) {
        if (FileExists(remembered))
            OpenConsoleDevice(remembered);
        else
            DispositivoClick();
    }

    // Made last, so that a request to stop finds a complete window to close.
    stop_ = new WindowStop(this, [this] { CloseOnStop(); });
}

TMainForm::~TMainForm() {
    keyPreview_.Stop();
    // The worker changes this window's controls until it is gone.
    StopAcquisition();
    // The pages are child widgets, which the base class deletes only after this class's own
    // members are gone. They let go of the packet here, while it still exists.
    DestroyDisplay();
}

void TMainForm::BuildMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName("MainMenu");
    QMenu* menu = nullptr;
    // The order of the table is the order on screen. Each menu row becomes the target for the
    // items that follow, so the first row has to be a menu: an item before it would be added
    // through a null pointer.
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
        // The member pointer is copied into the lambda, so one connection serves every row
        // whatever its command.
        if (entry.command)
            connect(item, &QAction::triggered, this, [this, c = entry.command] { (this->*c)(); });
    }
}

void TMainForm::BuildSpeedButtons(QWidget* panel) {
    for (const SpeedButton& entry : kSpeedButtons) {
        auto* button = this->*entry.button = new QToolButton(panel);
        button->setObjectName(entry.name);
        button->setGeometry(entry.bounds);
        // The style's glyphs are drawn for a light theme: a black one would vanish on a dark.
        SetIconOnShow(button, [panel, glyph = entry.glyph] {
            return VisibleOn(panel->style()->standardIcon(glyph),
                             panel->palette().color(QPalette::Window),
                             panel->palette().color(QPalette::ButtonText));
        });
        // Leaves 6 pixels on each side of the glyph: a button of 43 by 38 gets an icon of 31 by
        // 26.
        button->setIconSize(entry.bounds.size() - QSize(12, 12));
        button->setAutoRaise(true);
        SetHint(button, entry.hint);
        NameControl(button, MenuText(entry.hint));
        if (entry.state & kHidden)
            button->setVisible(false);
        connect(button, &QToolButton::clicked, this, [this, c = entry.command] { (this->*c)(); });
    }

    multiMapWarningLabel_ = new QLabel(panel);
    multiMapWarningLabel_->setObjectName("MlutiMapWarningLabel");
    // The text comes from the messages file and is shown as it reads, with no markup taken from
    // it.
    multiMapWarningLabel_->setTextFormat(Qt::PlainText);
    QFont font = multiMapWarningLabel_->font();
    font.setPixelSize(15);
    multiMapWarningLabel_->setFont(font);
    // Black text, so a white ground behind it whatever the theme.
    multiMapWarningLabel_->setStyleSheet("color: black; background-color: white");
    multiMapWarningLabel_->move(282, 4);
    // Shown or hidden in ConnectEcu, when the calibration step says whether it applies, and hidden
    // when another device is chosen from the menu.
    multiMapWarningLabel_->setVisible(false);
}

void TMainForm::BuildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName("StatusBar");
    statusPanels_ = std::make_unique<StatusPanels>(bar);
    // The panel gets a function and not the texts themselves: each call looks them up in the
    // messages loaded at that moment, so a change of language reaches later notices.
    productionPanel_ = new ProductionPanel(bar, [this] {
        return NoticeTexts{Message(AddedMessage::ProductionRecordQueued),
                           Message(AddedMessage::ProductionRecordsWaiting),
                           Message(AddedMessage::ProductionRecordLost),
                           Message(AddedMessage::ProductionRecordsSent)};
    });
}

void TMainForm::SendRecordsTo(RecordSink* records) {
    // Kept for ShowWorkshopDialog, which passes it to each dialog it opens; the production panel
    // follows the same sink.
    records_ = records;
    productionPanel_->Follow(records);
}

// ---- window events

void TMainForm::FormCreate() {
    if (!createGuard_)
        return;
    consolePage_->Clear();
    // OpenConsoleDevice and ApriMappaClick put the device file's name after this prefix.
    captionPrefix_ = kCaptionPrefix;
    session_.Reset();
}

// Runs from the constructor and again on show events, so its steps have to bear repeating. The
// settings come before the messages because they name the messages file, and the messages must be
// loaded before they are applied.
void TMainForm::FormShow() {
    if (!showGuard_)
        return;
    keyPreview_.Start();
    ShowMaximized(*this);
    ReadSettings();
    LoadMessages();
    ApplyMessages();
}

void TMainForm::FormResize() {
    consolePage_->Fit();
    consolePage_->ZoomAgain();
}

// Asks, stops the run, saves the settings and only then lets the window close. Answering No to the
// settings warning keeps the window open, but the run has already been stopped by then.
void TMainForm::FormCloseQuery(QCloseEvent* event) {
    // Stays open unless every step below went through.
    event->ignore();
    if (AppDialogs().Message(Message(Msg::ExitQuestion), Message(Msg::ExitCaption),
                             Dialogs::Icon::Warning, Dialogs::Buttons::YesNo,
                             Dialogs::Answer::No) != Dialogs::Answer::Yes) {
        // Staying open: an open map may be saved now.
        calibrationCommands_.OfferToSave();
        return;
    }
    std::optional<SettingsWarning> warning;
    {
        // The scope ends the busy cursor before a warning box can come up.
        BusyCursor busy;
        StopAcquisition();
        warning = session_.WriteSettingsAtExit();
    }
    // The file still holds the previous settings: ending now loses the ones in memory.
    if (warning &&
        AppDialogs().Message(warning->text, warning->caption, Dialogs::Icon::Warning,
                             Dialogs::Buttons::YesNo, Dialogs::Answer::No) != Dialogs::Answer::Yes)
        return;
    // Cleared only after the last box, since the questions above take their texts from these
    // messages.
    session_.Messages().Clear();
    // From here on closeEvent accepts without asking again, and code that called close(), such as
    // ConnectEcu, can see that the answer was Yes.
    closed_ = true;
    event->accept();
}

void TMainForm::FormKeyDown(QKeyEvent*) {}

void TMainForm::CloseOnStop() {
    {
        BusyCursor busy;
        StopAcquisition();
        // Nobody is there to answer a question about settings that could not be saved.
        session_.WriteSettingsAtExit();
    }
    session_.Messages().Clear();
    // Set before close(), so that closeEvent lets the window go without the exit question.
    closed_ = true;
    close();
}

// The swap is queued, so the Trend page may already exist when it runs, for instance because the
// console was started meanwhile; TrendPage then just returns it. The Console page is shown and
// laid out afresh each time it becomes the current one.
void TMainForm::PageControlChange() {
    // The page takes the placeholder's tab once the tab bar is done with this change.
    if (trendPlaceholder_ && pageControl_->currentWidget() == trendPlaceholder_)
        QMetaObject::invokeMethod(
            this, [this] { TrendPage(); }, Qt::QueuedConnection);
    if (pageControl_->currentWidget() != consolePage_)
        return;
    consolePage_->Reshow();
    consolePage_->LayOut();
}

// Makes the page on the first call and returns the same one afterwards. Callers that only want to
// tell an existing page something test trendPage_ instead, so as not to create it.
TTrendPage* TMainForm::TrendPage() {
    if (trendPage_)
        return trendPage_;
    // As it would be had it been there from the start: the messages, then the packet.
    trendPage_ = new TTrendPage(pageControl_, &session_.Messages());
    if (session_.Messages().Count() > 0)
        trendPage_->ApplyMessages();
    // The session may have no packet yet; OpenConsoleDevice then sets it on the page when a device
    // is loaded.
    if (const PacchettoCons* packet = session_.ConsolePacket())
        trendPage_->SetPacket(packet, session_.StartFolder());
    const int index = pageControl_->indexOf(trendPlaceholder_);
    // Has to be read before removeTab, which makes another tab the current one.
    const bool current = pageControl_->currentIndex() == index;
    {
        // The tab stays where it is, with its text; no page change is reported.
        const QSignalBlocker quiet(pageControl_);
        const QString text = pageControl_->tabText(index);
        pageControl_->removeTab(index);
        pageControl_->insertTab(index, trendPage_, text);
        if (current)
            pageControl_->setCurrentIndex(index);
    }
    // removeTab takes the widget out of the tabs without deleting it, so that is done here. The
    // null pointer then keeps PageControlChange from asking for another swap.
    delete trendPlaceholder_;
    trendPlaceholder_ = nullptr;
    return trendPage_;
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // A spontaneous event comes from the window system, as when a minimised window is restored;
    // the settings are not read again for that.
    if (!event->spontaneous())
        FormShow();
}

void TMainForm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // Either the exit question was answered Yes or the program is being stopped; asking again
    // would be wrong in both cases.
    if (closed_) {
        event->accept();
        return;
    }
    FormCloseQuery(event);
}

// ---- settings and messages

void TMainForm::ReadSettings() {
    ConsoleSettings::ReadResult result;
    {
        // The busy state ends with this scope, before close() below can bring up the exit
        // question.
        const BusyWhileSeen busy(*this);
        result = session_.ReadSettings();
    }
    if (result.disableConsoleCommands)
        ShowControls(ConsoleMoment::NoDeviceFile);
    // Goes through closeEvent like any other close, so the user can still answer No and keep the
    // window.
    if (result.closeWindow)
        close();
}

// A failed save only brings up a warning; the caller goes on either way.
void TMainForm::WriteSettingsOrWarn() {
    if (const auto warning = session_.WriteSettingsOrWarning())
        AppDialogs().Message(warning->text, warning->caption, Dialogs::Icon::Warning,
                             Dialogs::Buttons::Ok);
}

namespace {

// A file's identity and last change, empty for one that cannot be looked at.
std::string FileStamp(const std::string& path) {
    struct stat status {};
    // An empty stamp never counts as unchanged in LoadMessages, so a file that cannot be looked at
    // is always tried again.
    if (::stat(path.c_str(), &status) != 0)
        return {};
    // Replacing the file changes the inode, and editing it changes the size or the modification
    // time, so either gives another stamp. The path is part of it too, so choosing another file
    // also counts as a change.
    return path + '\n' + std::to_string(status.st_dev) + ':' + std::to_string(status.st_ino) + ':' +
           std::to_string(status.st_size) + ':' + std::to_string(status.st_mtim.tv_sec) + '.' +
           std::to_string(status.st_mtim.tv_nsec);
}

} // namespace

void TMainForm::LoadMessages() {
    const std::string stamp = FileStamp(session_.Fields().MessagesFile);
    // FormShow runs more than once, and this spares reading the same file again. The count is
    // tested as well, because the messages can have been cleared while the file stayed as it was.
    if (!stamp.empty() && stamp == loadedMessages_ && session_.Messages().Count() > 0)
        return;
    session_.LoadMessages(*this);
    // Taken again after the load and not reused from above, since the path in the settings can
    // have changed meanwhile when the user was asked for a file.
    loadedMessages_ = FileStamp(session_.Fields().MessagesFile);
}

void TMainForm::MessageFileMissing() {
    // Fixed texts, as there may be no messages to look them up in at this point.
    AppDialogs().Message("Messages File Not Found", "Loading Messages", Dialogs::Icon::Information,
                         Dialogs::Buttons::Ok);
}

std::optional<std::string> TMainForm::AskForMessageFile() {
    return deviceDialog_.AskForMessages();
}

void TMainForm::MessageFileChosen() {
    ApplyMessages();
    // Saves the settings at once instead of leaving the choice to the save at exit.
    WriteSettingsOrWarn();
}

// Without messages the designed captions stay. It can be called any number of times, as it sets
// texts and creates nothing.
void TMainForm::ApplyMessages() {
    if (session_.Messages().Count() == 0)
        return;
    // Qt's own texts (file dialogs, standard buttons) in the messages' language.
    UseQtLanguage(MessageLanguage(session_.Messages(), session_.Fields().MessagesFile));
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
    statusPanels_->ApplyMessages(session_.Messages());
    pageControl_->setTabText(0, MenuText(Message(Msg::ConsolePage)));
    pageControl_->setTabText(1, MenuText(Message(Msg::TrendPage)));
    // A page that does not exist yet gets the messages in TrendPage when it is made.
    if (trendPage_)
        trendPage_->ApplyMessages();
    for (const SpeedButton& entry : kSpeedButtons) {
        if (entry.message != kNoMessage) {
            // The hint and the accessible name change together; only the name has its mnemonic
            // marks taken out.
            SetHint(this->*entry.button, Q(Message(entry.message)));
            NameControl(this->*entry.button, MenuText(Message(entry.message)));
        }
    }
    consolePage_->SetTitle(Message(Msg::LiveData));
    multiMapWarningLabel_->setText(Q(Message(Msg::MultiMapWarning)));
    // Comes last, when all menu captions have their new texts.
    menuKeys_->Update();
}

void TMainForm::LinguaggioClick() {
    if (session_.SwitchLanguage(*this))
        ApplyMessages();
}

// ---- console start and stop

bool TMainForm::ConnectEcu() {
    // Returns whether the caller may go on with the ECU. It is identified first, then the session
    // decides whether its device file must be loaded, and last the calibration gets its say.
    // AvviaConsoleClick and ApriMappaClick both start here.
    ConsoleStart::Identification identification;
    {
        BusyCursor busy;
        identification = session_.IdentifyEcu();
    }
    // Handled after the scope above, so the box does not come up under a busy cursor.
    if (identification.failure) {
        FailureBox(*identification.failure, identification.FailureCaption());
        return false;
    }
    const ConsoleStart::Outcome outcome = session_.ConnectEcu(identification.ecu, *this);
    // Unchanged counts as success: nothing needs loading, and the calibration step is skipped. Any
    // other result that is not Ready ends the command.
    if (outcome.result != ConsoleStart::Outcome::Result::Ready)
        return outcome.result == ConsoleStart::Outcome::Result::Unchanged;
    if (outcome.load) {
        OpenConsoleDevice(outcome.deviceFile);
        // Its close question may have been answered Yes.
        if (closed_)
            return false;
    }
    // A new calibration comes only with calibration on.
    const CalibrationStep calibration = session_.Calibration().Start(outcome.calibrationPath);
    // The value is optional; when the step says nothing about it, the label stays as it was.
    if (calibration.multiMap)
        multiMapWarningLabel_->setVisible(*calibration.multiMap);
    // The notice goes out before the result is looked at, so it is also given when the calibration
    // refuses the start.
    CalibrationCommands::Show(calibration.notice);
    if (!calibration.start)
        return false;
    // A start folder that takes no file does not keep the console from running.
    WriteSettingsOrWarn();
    return true;
}

std::optional<std::string> TMainForm::AskForDeviceFile(const std::string&) {
    return deviceDialog_.AskForEcuDevice();
}

void TMainForm::OpenConsoleDevice(const std::string& path) {
    const BusyWhileSeen busy(*this);
    // Comes first, because the running worker uses the packet that is replaced below.
    StopAcquisition();

    session_.LoadDevice(path);
    const std::string fileName = FileNamePart(path);
    setWindowTitle(Q(captionPrefix_ + " [" + fileName + "]"));

    // The viewer and the data window show the old packet: they go before it does.
    DestroyDisplay();
    bool built = false;
    // Whether building the packet throws or returns false, the window first goes to its state
    // without a packet, so no control stays enabled for a device that is not there. The exception
    // is then passed on.
    try {
        built = session_.BuildPacket();
    } catch (...) {
        EnterNoPacketState();
        throw;
    }
    if (!built) {
        EnterNoPacketState();
        UnusableDeviceBox(fileName);
        // The user may refuse to close. The window then stays open without a packet, which is why
        // AvviaConsoleClick tests for one.
        close();
        return;
    }

    ShowControls(ConsoleMoment::DeviceLoaded);

    if (session_.ApplyChannelSettings())
        close();

    PacchettoCons* packet = session_.ConsolePacket();
    // If the close just above was accepted, the messages are already cleared; the count is tested
    // so that no text is looked up in an empty list.
    consolePage_->ShowPacket(packet, session_.Messages().Count() > 0 ? Message(Msg::LiveData)
                                                                     : std::string());
    // If the page does not exist yet, TrendPage gives it the packet later.
    if (trendPage_)
        trendPage_->SetPacket(packet, session_.StartFolder());

    session_.ReadSerialSettingsFromDevice();
    opzioni_->setEnabled(true);
}

// Comes before the packet is replaced, before the settings are saved at exit and before the window
// is destroyed.
void TMainForm::StopAcquisition() {
    run_.Stop();
}

void TMainForm::AvviaConsoleClick() {
    if (run_.Running())
        return;
    if (!ConnectEcu())
        return;
    const SettingsFields& fields = session_.Fields();
    // ConnectEcu can succeed without a packet: the device file was unusable, and the user answered
    // No when the window wanted to close.
    if (!session_.ConsolePacket()) {
        UnusableDeviceBox(FileNamePart(fields.ConsoleDeviceFile));
        return;
    }
    // The run's reports take their texts from this copy, so a change of language or the clearing
    // of the session's messages does not alter them midway.
    runMessages_ = session_.Messages();
    // The Trend page keeps the run's frames wherever it is shown.
    TrendPage();
    // A data window closed by its button comes back to show the run.
    consolePage_->Fit();
    // File dialogs opened while the console runs start among its recordings.
    SetCurrentFolder(DataLogger::DataFolder(session_.StartFolder()));
    // The run works on the session's packet itself, so the packet must stay until the run is
    // stopped; OpenConsoleDevice keeps to this.
    run_.Start({session_.StartFolder(), fields.ConsoleDeviceFile, fields.SerialSettings, {}, false},
               runMessages_, *session_.ConsolePacket());
}

void TMainForm::FermaConsoleClick() {
    BusyCursor busy;
    StopAcquisition();
}

void TMainForm::DispositivoClick() {
    if (const auto path = deviceDialog_.AskForDevice(Message(Msg::SelectConsoleDevice))) {
        // The warning was about the ECU identified before, not the file now chosen. Cancelling the
        // dialog changes nothing, not even the label.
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
        // The dialog works on the page's viewer and the session's packet, and is gone before the
        // page is laid out again. The hold lasts to the end of the method, so the worker also
        // waits through the two updates after it.
        TOpzioniForm dialog(this, &session_.Messages(), consolePage_->Viewer(),
                            session_.ConsolePacket());
        dialog.SetSaveAction([this] { WriteSettingsOrWarn(); });
        dialog.exec();
    }
    consolePage_->ZoomAgain();
    if (trendPage_)
        trendPage_->FollowShown();
}

void TMainForm::PortaClick() {
    SerialSettings& serial = session_.Fields().SerialSettings;
    TSelCOMForm dialog(this, &session_.Messages());
    dialog.SelectPort(serial.portName);
    dialog.exec();
    // The result of exec() is not looked at: whatever port the dialog then reports is taken. Only
    // the settings in memory change here.
    serial.portName = dialog.PortName();
}

void TMainForm::BaudRateClick() {
    SerialSettings& serial = session_.Fields().SerialSettings;
    TBaudRateForm dialog(this, serial);
    dialog.exec();
    serial.baudRate = dialog.BaudRate();
}

void TMainForm::DiagnosticaClick() {
    TDiagnosiForm dialog(this, session_.Messages());
    ShowWorkshopDialog(dialog);
}

void TMainForm::FineLineaClick() {
    TFineLineaForm dialog(this, session_.Messages());
    dialog.SetDevice(session_.Device());
    ShowWorkshopDialog(dialog);
}

// Opens the serial port for one workshop dialog and lends it for as long as the dialog is shown.
// If the port cannot be opened, the reason is shown and the dialog does not appear.
template <class Dialog> void TMainForm::ShowWorkshopDialog(Dialog& dialog) {
    // The dialog lives longer than the port it borrows.
    const WorkshopPort opened =
        WorkshopPort::Open(session_.Fields().SerialSettings, session_.Messages());
    if (opened.failure) {
        FailureBox(*opened.failure, Msg::SerialPort);
        return;
    }
    dialog.SetPort(opened.port.get());
    dialog.SetPortDevice(opened.device);
    dialog.SendRecordsTo(records_);
    dialog.exec();
    // The port closes with this method, while the dialog is destroyed only in the caller; without
    // this it would be left with a pointer to a port that is gone.
    dialog.SetPort(nullptr);
}

// ---- calibration maps and the throttle calibration

void TMainForm::ApriMappaClick() {
    CalibrationSession& calibration = session_.Calibration();
    // The order of the two tests counts: ConnectEcu brings the calibration up to date, and only
    // then is it asked whether a map can be opened.
    if (!ConnectEcu() || !calibration.CanOpenMap())
        return;
    const std::optional<std::string> path = deviceDialog_.AskForMap(Message(Msg::OpenMapFile));
    if (!path)
        return;

    if (!calibrationCommands_.OpenMap(session_.CalibrationFile(), *path))
        return;
    setWindowTitle(
        Q(captionPrefix_ + " [" + FileNamePart(session_.Fields().ConsoleDeviceFile) + "]"));
    // Both entries start disabled in the menu table; an opened map is what gives them something to
    // save.
    salvaCome_->setEnabled(true);
    salva_->setEnabled(true);
}

void TMainForm::SalvaClick() {
    calibrationCommands_.Save();
}

void TMainForm::SalvaComeClick() {
    calibrationCommands_.SaveAs();
}

void TMainForm::TPSCalClick() {
    // The dialog takes the keys while it is open.
    const KeyPreview::Pause pause(keyPreview_);
    calibrationCommands_.Throttle(session_.Device());
}

void TMainForm::AvviaAcquisizioneClick() {
    // Only passes the wish on. The controls change when the run reports RecordingStarted or
    // RecordingStopped, so they show what really happens.
    run_.SetLogging(true);
}

void TMainForm::FermaAcquisizioneClick() {
    run_.SetLogging(false);
}

void TMainForm::ApriRegistrazioneClick() {
    const std::string filter = Message(Msg::RecordingFiles) + " (*.tut *.med)";
    if (const auto path = AppDialogs().OpenFile(Message(Msg::OpenRecordingMenu), filter,
                                                DataLogger::DataFolder(session_.StartFolder())))
        OpenRecording(*path);
}

void TMainForm::OpenRecording(const std::string& path) {
    TRecordingViewer::Open(this, session_.Messages(), path);
}

void TMainForm::SchedaServizioClick() {
    // Settings held by the window take precedence; without them they are loaded anew at each
    // click.
    ServiceSheetDialog::Run(recordSettings_ ? *recordSettings_ : ProductionSettings::Load(),
                            session_.Messages(), session_.StartFolder());
}

// ---- the console run's reports

void TMainForm::Identifying() {
    // Two moments in a row: the second sets the recording controls for a run that has just begun
    // and records nothing yet.
    ShowControls(ConsoleMoment::Running);
    ShowControls(ConsoleMoment::NotRecording);
}

void TMainForm::Streaming() {
    statusPanels_->Streaming(runMessages_);
}

void TMainForm::FramesAccepted(int) {
    // Uses the steady clock, which does not jump when the system time is set; Stopped passes times
    // of the same clock.
    TrendPage()->Accept(std::chrono::steady_clock::now());
}

void TMainForm::BadChecksums(int count) {
    statusPanels_->BadChecksums(runMessages_, count);
}

void TMainForm::Values(const std::vector<std::string>& texts) {
    consolePage_->SetValues(texts);
}

void TMainForm::RecordingStarted(const std::string& tutPath) {
    // Kept because RecordingTick reports only the tick, while the status panel also gets the path.
    recordingPath_ = tutPath;
    ShowControls(ConsoleMoment::Recording);
}

void TMainForm::RecordingTick(std::uint32_t tick) {
    statusPanels_->RecordingTick(runMessages_, tick, recordingPath_);
}

void TMainForm::RecordingStopped() {
    // The texts first: a message the file lacks ends the run before any control changes.
    statusPanels_->RecordingStopped(runMessages_);
    ShowControls(ConsoleMoment::NotRecording);
}

void TMainForm::RecordingFailed(const std::string& path, int error) {
    // Both texts are made now and copied into the queued call, so the box does not depend on the
    // run or its messages still being there when it comes up.
    const std::string text = DataLogger::WriteFailure(path, error).TextIn(runMessages_);
    const std::string caption = Text(runMessages_, Msg::DataLogger);
    // Puts the texts and controls right first, so the window already shows the recording as ended
    // when the box appears.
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
    ShowControls(ConsoleMoment::Stopping);
}

void TMainForm::Error(const MessageFailure& failure) {
    AppDialogs().Message(failure.TextIn(runMessages_), TextIfAny(runMessages_, Msg::SerialPort),
                         Dialogs::Icon::Error, Dialogs::Buttons::Ok);
}

void TMainForm::Stopped() {
    // Tests the pointer instead of calling TrendPage, because stopping can also happen while the
    // window is being destroyed, and no page should be made then.
    if (trendPage_)
        trendPage_->Stopped(std::chrono::steady_clock::now());
    statusPanels_->Stopped(runMessages_);
    ShowControls(ConsoleMoment::Stopped);
    // The run's recordings are no longer where the file dialogs should start.
    SetCurrentFolder(session_.StartFolder());
}

// ChangesAt lists the controls to change at this moment and the state each one gets; those it does
// not list keep theirs. Calls therefore build on one another, as the two in Identifying do.
void TMainForm::ShowControls(ConsoleMoment moment) {
    // Holds one of three kinds of member pointer, and the constructor chosen decides which; the
    // other two stay null. The constructors are implicit so that the table can list the members
    // plainly.
    struct Control {
        Control(QAction* F::*entry) : item(entry) {}
        Control(QMenu* F::*entry) : menu(entry) {}
        Control(QToolButton* F::*entry) : button(entry) {}
        QAction* F::*item = nullptr;
        QMenu* F::*menu = nullptr;
        QToolButton* F::*button = nullptr;
    };
    // In the order of ConsoleControl.
    static const Control kControls[] = {
        &F::avviaConsole_,
        &F::fermaConsole_,
        &F::zoom_,
        &F::ripristina_,
        &F::opzioni_,
        &F::dataLogger_,
        &F::avviaAcquisizione_,
        &F::fermaAcquisizione_,
        &F::avviaConsoleButton_,
        &F::fermaConsoleButton_,
        &F::avviaAcquisizioneButton_,
        &F::fermaAcquisizioneButton_,
    };
    for (const auto [control, on] : ChangesAt(moment)) {
        // The enumerator is used as the index, so a control added to ConsoleControl needs its
        // entry at the same place in the table.
        const Control& c = kControls[static_cast<int>(control)];
        // Menu entries and menus are greyed, while speed buttons are hidden altogether.
        if (c.item)
            (this->*c.item)->setEnabled(on);
        else if (c.menu)
            EnableMenu(this->*c.menu, on);
        else
            (this->*c.button)->setVisible(on);
    }
}

// ---- helpers

std::string TMainForm::Message(int n) const {
    return Text(session_.Messages(), n);
}

std::optional<std::string> TMainForm::RunFileDialog(const DeviceOpenDialog::State& dialog) const {
    // A file already named by the dialog is where it opens; without one it starts from the
    // session's start folder.
    return AppDialogs().OpenFile(dialog.title, QtFilter(dialog.filter),
                                 dialog.fileName.empty() ? DialogStart(session_.StartFolder())
                                                         : dialog.fileName);
}

void TMainForm::UnusableDeviceBox(const std::string& fileName) const {
    FailureBox({Msg::CannotUseDeviceFile, fileName}, Msg::ConsoleDevice);
}

void TMainForm::FailureBox(const MessageFailure& failure, int caption) const {
    AppDialogs().Message(failure.TextIn(session_.Messages()), Message(caption),
                         Dialogs::Icon::Error, Dialogs::Buttons::Ok);
}

// Makes both pages let go of the packet. It has to run before the session replaces the packet and
// after the worker has stopped, since the worker still sends values to the page.
void TMainForm::DestroyDisplay() {
    if (trendPage_)
        trendPage_->SetPacket(nullptr, session_.StartFolder());
    consolePage_->Clear();
}

// Used for both ways in which building a packet can fail; the display was cleared before the
// attempt and is cleared again after it.
void TMainForm::EnterNoPacketState() {
    DestroyDisplay();
    ShowControls(ConsoleMoment::NoPacket);
}

} // namespace console
