#include "console/workshop/CFineLineaForm.h"

#include "console/messages/MessageList.h"
#include "console/messages/MessageNumbers.h"
#include "console/messages/Text.h"
#include "console/workshop/ClickLabel.h"
#include "console/workshop/EndOfLineExchange.h"
#include "console/workshop/EndOfLineFields.h"
#include "console/workshop/EndOfLineScales.h"
#include "platform/ControlText.h"
#include "platform/Convert.h"
#include "platform/production/OperationRecord.h"
#include "platform/production/RecordSink.h"
#include "platform/qt/QtText.h"
#include "platform/ui/AccessibleName.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Contrast.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Mnemonic.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <string>
#include <utility>
#include <vector>

namespace console {

using namespace platform;

namespace {

// Milliseconds between ticks. Each step of state_ takes a tick, so this also sets the pause
// between writing the maximum and the later block read.
constexpr int kTimerInterval = 100;
constexpr int kNumberTyped = 18;
constexpr std::uint32_t kResetAddress = EndOfLineExchange::kBlockAddress + 0x0C;

std::string TextOf(const QLineEdit* edit) {
    return edit->text().toStdString();
}

// Red marks a live value; otherwise the label shows the theme's own text colour, which is
// black on a light theme.
void MarkLive(QWidget* widget, bool live) {
    if (live)
        SetReadableText(widget, QPalette::WindowText, Qt::red);
    else
        widget->setPalette(QPalette());
}

// A field that takes no typing looks it: the window's colour behind its text, as the palette
// gives it, so a dark theme keeps its contrast.
void LookReadOnly(QLineEdit* edit) {
    edit->setReadOnly(true);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    edit->setPalette(palette);
}

// The ECU's number as shown: control characters escaped, never raw.
QString NumberText(const std::string& bytes) {
    return Q(EscapeControls(bytes));
}

// The bytes a number field writes: those the ECU gave while the field still shows them.
std::string NumberBytes(const QLineEdit* edit, const std::string& held) {
    return edit->text() == NumberText(held) ? held : ToBytes(edit->text());
}

// A key that types or deletes; moving on (Tab), closing (Escape) and F1 are not.
bool TypingKey(const QKeyEvent* event) {
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)
        return true;
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Tab ||
        event->key() == Qt::Key_Backtab)
        return false;
    return !event->text().isEmpty() && event->text().at(0).isPrint();
}

// Clears the flag however the exchange ends.
class BusyFlag {
public:
    explicit BusyFlag(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
    ~BusyFlag() { flag_ = was_; }
    BusyFlag(const BusyFlag&) = delete;
    BusyFlag& operator=(const BusyFlag&) = delete;

private:
    bool& flag_;
    // The value found on entry, put back at the end, so that an inner BusyFlag does not release
    // the one around it.
    bool was_;
};

} // namespace

TFineLineaForm::TFineLineaForm(QWidget* owner, const MessageList& messages)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      messages_(messages) {
    setObjectName("FineLineaForm");
    setWindowTitle(Q(messages_[Msg::EndOfLineData]));
    setFixedSize(686, 449);

    BuildThrottlePanel();
    BuildMapPanel();
    BuildStatsPanel();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fMinFMaxPanel_);
    layout->addWidget(mapDependPanel_);
    layout->addWidget(statsPanel_);
    // Each field is named by the label beside it; the hour meter's two by the button that
    // reads them and their unit.
    const std::pair<const char*, QLineEdit*> fields[] = {{"FMinLabel", fMinEdit_},
                                                         {"FMaxLabel", fMaxEdit_},
                                                         {"COMin0Label", coMin0Edit_},
                                                         {"CInjTotale0Label", cInjTotale0Edit_},
                                                         {"Idle0Label", idle0Edit_},
                                                         {"COMin1Label", coMin1Edit_},
                                                         {"CInjTotale1Label", cInjTotale1Edit_},
                                                         {"Idle1Label", idle1Edit_},
                                                         {"NTelaioLabel", nTelaioEdit_},
                                                         {"NMotoreLabel", nMotoreEdit_},
                                                         {"DataLabel", dataEdit_},
                                                         {"MapIDLabel", mapIdEdit_},
                                                         {"HHLabel", contaoreEdit_},
                                                         {"MMLabel", contaoreMEdit_}};
    for (const auto& [label, field] : fields)
        LabelField(findChild<QLabel*>(label), field);
    for (QLineEdit* field : {contaoreEdit_, contaoreMEdit_})
        NameControl(field, leggiOreButton_->text() + " (" + field->accessibleName() + ")");

    timer_ = new QTimer(this);
    timer_->setObjectName("Timer");
    timer_->setInterval(kTimerInterval);
    connect(timer_, &QTimer::timeout, this, [this] { TimerTimer(); });

    // The dialog sees every key first, whichever field has the focus.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

QLineEdit* TFineLineaForm::Edit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

QLabel* TFineLineaForm::Label(QWidget* parent, const char* name, const std::string& text) {
    auto* label = new QLabel(Q(text), parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

void TFineLineaForm::BuildThrottlePanel() {
    fMinFMaxPanel_ = new QWidget(this);
    fMinFMaxPanel_->setObjectName("FMinFMaxPanel");
    auto* grid = new QGridLayout(fMinFMaxPanel_);
    fMinEdit_ = Edit(fMinFMaxPanel_, "FMinEdit");
    fMaxEdit_ = Edit(fMinFMaxPanel_, "FMaxEdit");
    fMinSetLabel_ = new ClickLabel(fMinFMaxPanel_);
    fMinSetLabel_->setObjectName("FMinSetLabel");
    fMaxSetLabel_ = new ClickLabel(fMinFMaxPanel_);
    fMaxSetLabel_->setObjectName("FMaxSetLabel");
    for (QLineEdit* edit : {fMinEdit_, fMaxEdit_}) {
        LookReadOnly(edit);
        edit->setEnabled(false);
    }
    for (ClickLabel* label : {fMinSetLabel_, fMaxSetLabel_}) {
        label->clear();
        MarkLive(label, true);
    }
    fMinSetLabel_->onClick = [this] { FMinSetLabelClick(); };
    fMinSetLabel_->onDoubleClick = [this] { FMinSetLabelDblClick(); };
    fMaxSetLabel_->onClick = [this] { FMaxSetLabelClick(); };
    fMaxSetLabel_->onDoubleClick = [this] { FMaxSetLabelDblClick(); };
    grid->addWidget(Label(fMinFMaxPanel_, "FMinLabel", messages_[Msg::ThrottleMinRaw]), 0, 0);
    grid->addWidget(fMinEdit_, 0, 1);
    grid->addWidget(fMinSetLabel_, 0, 2);
    grid->addWidget(Label(fMinFMaxPanel_, "FMaxLabel", messages_[Msg::ThrottleMaxRaw]), 1, 0);
    grid->addWidget(fMaxEdit_, 1, 1);
    grid->addWidget(fMaxSetLabel_, 1, 2);
    // How the live readings become the end points is not plain from the red numbers alone.
    const std::string hint = Text(messages_, Msg::ThrottleHint);
    throttleHintLabel_ = Label(fMinFMaxPanel_, "ThrottleHintLabel", hint);
    throttleHintLabel_->setWordWrap(true);
    grid->addWidget(throttleHintLabel_, 2, 0, 1, 3);
    for (ClickLabel* label : {fMinSetLabel_, fMaxSetLabel_}) {
        SetHint(label, Q(hint));
        label->setMinimumWidth(60);
    }
}

void TFineLineaForm::BuildMapPanel() {
    mapDependPanel_ = new QWidget(this);
    mapDependPanel_->setObjectName("MapDependPanel");
    pageControl1_ = new QTabWidget(mapDependPanel_);
    pageControl1_->setObjectName("PageControl1");
    auto* layout = new QVBoxLayout(mapDependPanel_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pageControl1_);

    struct Page {
        const char* sheet;
        int title;
        const char* coLabel;
        int coText;
        const char* coEdit;
        const char* injLabel;
        int injText;
        const char* injEdit;
        const char* idleLabel;
        int idleText;
        const char* idleEdit;
    };
    const Page pages[] = {
        {"Mappa0TabSheet", Msg::Map0, "COMin0Label", Msg::CoMin0, "COMin0Edit", "CInjTotale0Label",
         Msg::InjectionTotal0, "CInjTotale0Edit", "Idle0Label", Msg::IdleOffset0, "Idle0Edit"},
        {"Mappa1TabSheet", Msg::Map1, "COMin1Label", Msg::CoMin1, "COMin1Edit", "CInjTotale1Label",
         Msg::InjectionTotal1, "CInjTotale1Edit", "Idle1Label", Msg::IdleOffset1, "Idle1Edit"},
    };
    QLineEdit* edits[2][3] = {};
    for (int p = 0; p < 2; ++p) {
        const Page& page = pages[p];
        auto* sheet = new QWidget;
        sheet->setObjectName(page.sheet);
        auto* grid = new QGridLayout(sheet);
        grid->addWidget(Label(sheet, page.coLabel, messages_[page.coText]), 0, 0);
        grid->addWidget(edits[p][0] = Edit(sheet, page.coEdit), 0, 1);
        grid->addWidget(Label(sheet, page.injLabel, messages_[page.injText]), 1, 0);
        grid->addWidget(edits[p][1] = Edit(sheet, page.injEdit), 1, 1);
        grid->addWidget(Label(sheet, page.idleLabel, messages_[page.idleText]), 2, 0);
        grid->addWidget(edits[p][2] = Edit(sheet, page.idleEdit), 2, 1);
        LookReadOnly(edits[p][2]);
        pageControl1_->addTab(sheet, WithoutMnemonic(Q(messages_[page.title])));
    }
    coMin0Edit_ = edits[0][0];
    cInjTotale0Edit_ = edits[0][1];
    idle0Edit_ = edits[0][2];
    coMin1Edit_ = edits[1][0];
    cInjTotale1Edit_ = edits[1][1];
    idle1Edit_ = edits[1][2];
}

void TFineLineaForm::BuildStatsPanel() {
    statsPanel_ = new QWidget(this);
    statsPanel_->setObjectName("StatsPanel");
    auto* grid = new QGridLayout(statsPanel_);
    nTelaioEdit_ = Edit(statsPanel_, "NTelaioEdit");
    nMotoreEdit_ = Edit(statsPanel_, "NMotoreEdit");
    for (QLineEdit* edit : {nTelaioEdit_, nMotoreEdit_}) {
        LookReadOnly(edit);
        // Limits typing only: a longer number read from the ECU is still shown whole.
        edit->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QString(".{0,%1}").arg(kNumberTyped)), edit));
    }
    dataEdit_ = Edit(statsPanel_, "DataEdit");
    LookReadOnly(dataEdit_);
    SetHint(dataEdit_, Q(Text(messages_, Msg::DateHint)));
    dataTodayButton_ = new QToolButton(statsPanel_);
    dataTodayButton_->setObjectName("DataTodayButton");
    dataTodayButton_->setText(Q(Text(messages_, Msg::DateToday)));
    SetHint(dataTodayButton_, Q(Text(messages_, Msg::DateHint)));
    mapIdEdit_ = Edit(statsPanel_, "MapIDEdit");
    LookReadOnly(mapIdEdit_);
    mapIdEdit_->setEnabled(false);
    grid->addWidget(Label(statsPanel_, "NTelaioLabel", messages_[Msg::FrameNumber]), 0, 0);
    grid->addWidget(nTelaioEdit_, 0, 1, 1, 4);
    grid->addWidget(Label(statsPanel_, "NMotoreLabel", messages_[Msg::EngineNumber]), 1, 0);
    grid->addWidget(nMotoreEdit_, 1, 1, 1, 4);
    grid->addWidget(Label(statsPanel_, "DataLabel", messages_[Msg::Date]), 2, 0);
    grid->addWidget(dataEdit_, 2, 1, 1, 4);
    grid->addWidget(dataTodayButton_, 2, 5);
    grid->addWidget(Label(statsPanel_, "MapIDLabel", messages_[Msg::MapId]), 3, 0);
    grid->addWidget(mapIdEdit_, 3, 1, 1, 4);

    setFineLineaButton_ =
        new QPushButton(WithoutMnemonic(Q(messages_[Msg::WriteEndOfLineData])), statsPanel_);
    setFineLineaButton_->setObjectName("SetFineLineaButton");
    setDefEndLineButton_ =
        new QPushButton(WithoutMnemonic(Q(messages_[Msg::DefaultEndOfLineData])), statsPanel_);
    setDefEndLineButton_->setObjectName("SetDefEndLineButton");
    setDefEndLineButton_->hide();
    leggiOreButton_ =
        new QPushButton(WithoutMnemonic(Q(messages_[Msg::ReadHourMeter])), statsPanel_);
    leggiOreButton_->setObjectName("LeggiOreButton");
    contaoreEdit_ = Edit(statsPanel_, "ContaoreEdit");
    contaoreMEdit_ = Edit(statsPanel_, "ContaoreMEdit");
    // The hour meter is only read.
    LookReadOnly(contaoreEdit_);
    LookReadOnly(contaoreMEdit_);
    writeResultLabel_ = Label(statsPanel_, "WriteResultLabel", "");
    writeResultLabel_->setWordWrap(true);
    grid->addWidget(setFineLineaButton_, 4, 0);
    grid->addWidget(setDefEndLineButton_, 4, 1);
    grid->addWidget(leggiOreButton_, 5, 0);
    grid->addWidget(Label(statsPanel_, "HHLabel", "HH"), 4, 2);
    grid->addWidget(Label(statsPanel_, "MMLabel", "MM"), 4, 4);
    grid->addWidget(contaoreEdit_, 5, 2);
    grid->addWidget(Label(statsPanel_, "ColonLabel", ":"), 5, 3);
    grid->addWidget(contaoreMEdit_, 5, 4);
    grid->addWidget(writeResultLabel_, 6, 0, 1, 6);

    connect(setFineLineaButton_, &QPushButton::clicked, this,
            [this] { SetFinelineaButtonClick(); });
    connect(setDefEndLineButton_, &QPushButton::clicked, this,
            [this] { ResetDefEndLineButtonClick(); });
    connect(leggiOreButton_, &QPushButton::clicked, this, [this] { ContaoreEditEnter(); });
    connect(dataTodayButton_, &QToolButton::clicked, this, [this] { DataTodayClick(); });
}

// ---- events ---------------------------------------------------------------------------------

void TFineLineaForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

// QDialog comes through here for accept, reject and the window's close button alike, so polling
// stops on each way out. The flag goes up before the base call, because hiding the dialog can set
// off focus events that would otherwise start another exchange.
void TFineLineaForm::done(int result) {
    closing_ = true;
    timer_->stop();
    QDialog::done(result);
}

// Gets F1 when the dialog itself has the focus; keys pressed on a child are caught in eventFilter.
void TFineLineaForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        FormKeyDown(event->key());
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TFineLineaForm::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F1) {
            FormKeyDown(Qt::Key_F1);
            return true;
        }
        if (watched == dataEdit_ && TypingKey(key)) {
            DataTodayClick();
            return true;
        }
        break;
    }
    case QEvent::FocusIn:
        if (watched == dataEdit_)
            DataEditEnter();
        else if (watched == contaoreEdit_)
            ContaoreEditEnter();
        break;
    case QEvent::FocusOut:
        if (watched == dataEdit_)
            DataEditExit();
        else if (watched == contaoreEdit_)
            ContaoreEditExit();
        else if (watched == coMin0Edit_)
            COMin0EditExit();
        else if (watched == coMin1Edit_)
            COMin1EditExit();
        else if (watched == cInjTotale0Edit_)
            CInjTotale0EditExit();
        else if (watched == cInjTotale1Edit_)
            CInjTotale1EditExit();
        else if (watched == idle0Edit_)
            Idle0EditExit();
        else if (watched == idle1Edit_)
            Idle1EditExit();
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void TFineLineaForm::FormShow() {
    // closing_ is not cleared again, so a show event after the dialog has closed starts no
    // polling.
    if (!closing_)
        timer_->start();
}

// ---- exchanges ------------------------------------------------------------------------------

void TFineLineaForm::GiveUp() {
    // The warning runs its own event loop, in which ticks and focus events still arrive. busy_,
    // closing_ and the stopped timer must therefore be in place before it opens, or a new exchange
    // with the silent ECU could stack a second warning on the first. When the warning closes, the
    // focus may return to the hours field, and closing_ stops that read as well.
    BusyFlag busy(busy_);
    closing_ = true;
    timer_->stop();
    AppDialogs().Message(messages_[Msg::EcuSilentWindowWillClose], messages_[Msg::EcuCommunication],
                         Dialogs::Icon::Warning, Dialogs::Buttons::Ok);
    reject();
}

bool TFineLineaForm::ReadBlock() {
    std::optional<EndOfLineBlock> block;
    {
        BusyFlag flag(busy_);
        BusyCursor busy;
        block = EndOfLineExchange::ReadBlock(*port_);
    }
    if (!block) {
        GiveUp();
        return false;
    }
    block_ = *block;
    lastRead_ = *block;
    ShowBlock();
    return true;
}

// True means that the dialog may go on, which includes the case of no usable address. False means
// that GiveUp has already run, and the caller must not move state_ forward. There is no busy
// cursor, since the timer may call this ten times a second.
bool TFineLineaForm::ReadThrottleInto(ClickLabel* label) {
    const auto address = EndOfLineExchange::ParseAddress(throttleAddress_);
    // Without a usable address there is nothing to read; the label keeps its text.
    if (!address)
        return true;
    std::optional<std::uint8_t> value;
    {
        BusyFlag flag(busy_);
        value = EndOfLineExchange::ReadThrottle(*port_, *address);
    }
    if (!value) {
        GiveUp();
        return false;
    }
    // The byte is promoted to int, so 65 is shown as 65 and not as the letter A.
    label->setText(QString::number(*value));
    return true;
}

// On failure the warning has been shown and the dialog closed before this returns, so a caller
// only has to pass the false on.
bool TFineLineaForm::WriteByte(std::uint32_t address, std::uint8_t value) {
    bool written = false;
    {
        BusyFlag flag(busy_);
        BusyCursor busy;
        written = EndOfLineExchange::WriteByte(*port_, address, value);
    }
    if (!written)
        GiveUp();
    return written;
}

void TFineLineaForm::ShowBlock() {
    using S = EndOfLineScales;
    fMinEdit_->setText(QString::number(block_.throttleMin));
    fMaxEdit_->setText(QString::number(block_.throttleMax));
    coMin0Edit_->setText(Q(S::CoText(block_.coMin[0])));
    coMin1Edit_->setText(Q(S::CoText(block_.coMin[1])));
    cInjTotale0Edit_->setText(Q(S::CoText(block_.injectionTotal[0])));
    cInjTotale1Edit_->setText(Q(S::CoText(block_.injectionTotal[1])));
    idle0Edit_->setText(Q(S::IdleText(block_.idle[0])));
    idle1Edit_->setText(Q(S::IdleText(block_.idle[1])));
    nTelaioEdit_->setText(NumberText(block_.frameNumber));
    nMotoreEdit_->setText(NumberText(block_.engineNumber));
    dataEdit_->setText(Q(S::DateText(block_.day, block_.month, block_.year)));
    mapIdEdit_->setText(QString::number(block_.mapId));
}

// ---- commands -------------------------------------------------------------------------------

void TFineLineaForm::TimerTimer() {
    // A tick that arrives during an exchange or a warning is dropped, not queued; the next one
    // carries on from the same state_.
    if (busy_ || closing_)
        return;
    // Asked again on each tick until the device gives a text; from then on that one is kept.
    if (throttleAddress_.empty())
        throttleAddress_ = EndOfLineExchange::ThrottleAddressOf(device_);
    // One step a tick. MaximumNext passes one tick without an exchange before the maximum goes
    // live. After the maximum is written, the first tick leads to BlockReadNext, the second to
    // BlockReadDue, and the third reads the block, roughly 200 to 300 ms after the write is done.
    // The minimum then goes live again.
    switch (state_) {
    case LiveState::MinimumLive:
        ReadThrottleInto(fMinSetLabel_);
        break;
    case LiveState::MaximumNext:
        state_ = LiveState::MaximumLive;
        break;
    case LiveState::MaximumLive:
        ReadThrottleInto(fMaxSetLabel_);
        break;
    case LiveState::MaximumWritten:
        state_ = LiveState::BlockReadNext;
        break;
    case LiveState::BlockReadNext:
        state_ = LiveState::BlockReadDue;
        break;
    case LiveState::BlockReadDue:
        // A failed read leaves state_ as it is, which no longer matters because closing_ ends the
        // polling.
        if (ReadBlock())
            state_ = LiveState::MinimumLive;
        break;
    }
}

void TFineLineaForm::FormKeyDown(int key) {
    // F1 counts only while the minimum is live. It reads the throttle once more, so the label
    // keeps the value of that moment, and moves on to the maximum. Nothing is written to the ECU;
    // that takes a double click on the label.
    if (key != Qt::Key_F1 || state_ != LiveState::MinimumLive || busy_ || closing_)
        return;
    if (ReadThrottleInto(fMinSetLabel_))
        state_ = LiveState::MaximumNext;
}

void TFineLineaForm::FMinSetLabelClick() {
    MarkLive(fMinSetLabel_, true);
    state_ = LiveState::MinimumLive;
}

void TFineLineaForm::FMaxSetLabelClick() {
    MarkLive(fMaxSetLabel_, true);
    state_ = LiveState::MaximumLive;
}

void TFineLineaForm::FMinSetLabelDblClick() {
    MarkLive(fMinSetLabel_, false);
    const auto value = static_cast<std::uint8_t>(StrToInt(fMinSetLabel_->text().toStdString()));
    EndOfLineBlock sent = block_;
    sent.throttleMin = value;
    if (WriteAndReadBack(
            Operation::ThrottleMinWrite,
            [&] { return WriteByte(EndOfLineExchange::kBlockAddress, value); }, sent))
        state_ = LiveState::MaximumNext;
}

void TFineLineaForm::FMaxSetLabelDblClick() {
    MarkLive(fMaxSetLabel_, false);
    const auto value = static_cast<std::uint8_t>(StrToInt(fMaxSetLabel_->text().toStdString()));
    EndOfLineBlock sent = block_;
    sent.throttleMax = value;
    if (WriteAndReadBack(
            Operation::ThrottleMaxWrite,
            [&] { return WriteByte(EndOfLineExchange::kBlockAddress + 1, value); }, sent))
        state_ = LiveState::MaximumWritten;
}

bool TFineLineaForm::WriteAndReadBack(Operation operation, const std::function<bool()>& write,
                                      const std::optional<EndOfLineBlock>& sent) {
    ProductionRecord record = BeginRecord(Program::Dravina, operation, portDevice_);
    const EndOfLineBlock before = block_;
    record.eolBefore = EndOfLineFields::ToJson(before);
    // Left behind as started should the program not live to finish it.
    if (records_)
        records_->Send(record);
    // A failed write or read-back has shown its warning by the time the record goes.
    const bool written = write();
    const bool done = written && ReadBlock();
    // The numbers of the block the ECU holds as far as it told: the one read back, the one it
    // took, or the one it had.
    const EndOfLineBlock& after = done ? block_ : written ? sent.value_or(before) : before;
    if (written)
        record.eolAfter = EndOfLineFields::ToJson(after);
    record.frameNumber = after.frameNumber;
    record.engineNumber = after.engineNumber;
    record.Finish();
    if (!done)
        record.Failed(Msg::EcuSilentWindowWillClose, messages_[Msg::EcuSilentWindowWillClose]);
    if (records_)
        records_->Send(record);
    return done;
}

void TFineLineaForm::SetFinelineaButtonClick() {
    using S = EndOfLineScales;
    // Every field is read before anything goes out, so a bad one writes nothing.
    EndOfLineBlock block = block_;
    block.throttleMin = static_cast<std::uint8_t>(StrToInt(TextOf(fMinEdit_)));
    block.throttleMax = static_cast<std::uint8_t>(StrToInt(TextOf(fMaxEdit_)));
    block.coMin = {S::CoRaw(TextOf(coMin0Edit_)), S::CoRaw(TextOf(coMin1Edit_))};
    block.injectionTotal = {S::CoRaw(TextOf(cInjTotale0Edit_)), S::CoRaw(TextOf(cInjTotale1Edit_))};
    block.idle = {S::IdleRaw(TextOf(idle0Edit_)), S::IdleRaw(TextOf(idle1Edit_))};
    block.frameNumber = NumberBytes(nTelaioEdit_, lastRead_.frameNumber);
    block.engineNumber = NumberBytes(nMotoreEdit_, lastRead_.engineNumber);
    block.mapId = static_cast<std::uint16_t>(StrToInt(TextOf(mapIdEdit_)));
    writeResultLabel_->clear();
    const EndOfLineBlock read = lastRead_;
    const bool done = WriteAndReadBack(
        Operation::EolWrite,
        [&] {
            bool written = false;
            {
                BusyFlag flag(busy_);
                BusyCursor busy;
                written = EndOfLineExchange::WriteBlock(*port_, block.Encode());
            }
            if (!written)
                GiveUp();
            return written;
        },
        block);
    if (done)
        ShowWritten(read, block);
}

void TFineLineaForm::ShowWritten(const EndOfLineBlock& read, const EndOfLineBlock& sent) {
    const auto labels = [&](const std::vector<std::string>& keys) {
        std::string names;
        for (const std::string& key : keys)
            names += (names.empty() ? "" : ", ") + EndOfLineFields::Label(key, messages_);
        return names;
    };
    const auto changed = EndOfLineFields::Differences(read, sent);
    std::string text = changed.empty()
                           ? Text(messages_, Msg::WrittenAsRead)
                           : Text(messages_, Msg::WrittenFields) + " " + labels(changed) + ".";
    // block_ is now what the ECU gave back.
    const auto differing = EndOfLineFields::Differences(sent, block_);
    text += " " + (differing.empty()
                       ? Text(messages_, Msg::ReadBackMatched)
                       : Text(messages_, Msg::ReadBackDiffers) + " " + labels(differing) + ".");
    writeResultLabel_->setText(Q(text));
}

void TFineLineaForm::ResetDefEndLineButtonClick() {
    WriteAndReadBack(
        Operation::EolReset, [&] { return WriteByte(kResetAddress, 0x00); }, std::nullopt);
}

void TFineLineaForm::ContaoreEditEnter() {
    if (closing_)
        return;
    std::optional<std::uint32_t> minutes;
    {
        BusyFlag flag(busy_);
        BusyCursor busy;
        minutes = EndOfLineExchange::ReadHourMeter(*port_);
    }
    if (!minutes) {
        GiveUp();
        return;
    }
    const auto shown = EndOfLineScales::HourMeterText(*minutes);
    contaoreEdit_->setText(Q(shown.hours));
    contaoreMEdit_->setText(Q(shown.minutes));
}

// Nothing is stored on leaving: the hour meter is only shown, and no write takes it from here.
void TFineLineaForm::ContaoreEditExit() {}

// Entering the field keeps the ECU's date: only a key or Today replaces it, so passing through
// the field with Tab never writes a new date unseen.
void TFineLineaForm::DataEditEnter() {}

void TFineLineaForm::DataTodayClick() {
    dataEdit_->setText(Q(DateToStr(Today())));
    DataEditExit();
}

void TFineLineaForm::DataEditExit() {
    // The date the block holds, shown as it is ("00/00/0000" for none), is kept as it is.
    if (dataEdit_->text() == Q(EndOfLineScales::DateText(block_.day, block_.month, block_.year)))
        return;
    const auto date = StrToDate(TextOf(dataEdit_));
    block_.day = static_cast<std::uint8_t>(static_cast<unsigned>(date.day()));
    block_.month = static_cast<std::uint8_t>(static_cast<unsigned>(date.month()));
    block_.year = static_cast<std::uint16_t>(static_cast<int>(date.year()));
}

void TFineLineaForm::Check(QLineEdit* edit,
                           std::optional<std::string> (*check)(const std::string&)) {
    if (const auto replaced = check(TextOf(edit)))
        edit->setText(Q(*replaced));
}

// Both maps use the same check, so a rule changed there holds for either field.
void TFineLineaForm::COMin0EditExit() {
    Check(coMin0Edit_, &EndOfLineScales::CoMinCheck);
}

void TFineLineaForm::COMin1EditExit() {
    Check(coMin1Edit_, &EndOfLineScales::CoMinCheck);
}

void TFineLineaForm::CInjTotale0EditExit() {
    Check(cInjTotale0Edit_, &EndOfLineScales::InjectionTotalCheck);
}

void TFineLineaForm::CInjTotale1EditExit() {
    Check(cInjTotale1Edit_, &EndOfLineScales::InjectionTotalCheck);
}

// The idle fields cannot be typed in, so this check sees the text that ShowBlock put there.
void TFineLineaForm::Idle0EditExit() {
    Check(idle0Edit_, &EndOfLineScales::IdleCheck);
}

void TFineLineaForm::Idle1EditExit() {
    Check(idle1Edit_, &EndOfLineScales::IdleCheck);
}

} // namespace console
