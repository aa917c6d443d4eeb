/*
 * Runs the modal dialog that calibrates the throttle end points over the serial link. The caller
 * hands its data over with Prepare; the first show then queues FormShow, which looks up the two
 * variables, opens the port, reads their present bytes and starts the poll timer. Each tick puts
 * one reading into raw_, F1 and F2 copy it into the pending values, and OK stores those into the
 * set. A block change repeats lookup, port and reading but leaves the pending values alone. OK,
 * Close and the failures that close the dialog end in done, which runs FormClose once.
 */
#include "console/calibration/CTPSCalibration.h"

#include "console/calibration/Tabella.h"
#include "console/calibration/VariableLookup.h"
#include "console/config/Appcfg.h"
#include "console/link/ComPort.h"
#include "console/link/LinkProtocol.h"
#include "console/link/WorkshopLink.h"
#include "console/messages/MessageList.h"
#include "console/messages/MessageNumbers.h"
#include "platform/HexText.h"
#include "platform/ui/Contrast.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace console {

using namespace platform;

namespace {

using Icon = Dialogs::Icon;

// The timer is started anew after each reading, so the real period is these 100 ms plus the time
// the ECU takes to answer.
constexpr int kPollMs = 100;
const std::string kNoName = "NoName";

QLabel* AddLabel(QWidget* parent, const char* name, const char* text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLineEdit* AddEdit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

// The byte is promoted to int, so 65 becomes the text "65" and not the letter A.
QString Number(std::uint8_t value) {
    return QString::number(value);
}

} // namespace

TTPSCalibrationForm::TTPSCalibrationForm(QWidget* owner) : QDialog(owner) {
    setObjectName("TPSCalibrationForm");
    setWindowTitle("Calibrazione Farfalla");
    tensioneMinLabel_ = AddLabel(this, "TensioneMinLabel", "Tensione Potenziometro Raw");
    tensPotEdit_ = AddEdit(this, "TensPotEdit");
    tensPotEdit_->setReadOnly(true);
    valTPSMinLabel_ = AddLabel(this, "ValTPSMinLabel", "Valore TPS Min");
    valTPSMinEdit_ = AddEdit(this, "ValTPSMinEdit");
    valTPSMinEdit_->setEnabled(false);
    validazioneMinLabel_ = AddLabel(this, "ValidazioneMinLabel", "F1 per accettare il valore");
    valTPSMaxLabel_ = AddLabel(this, "ValTPSMaxLabel", "Valore TPS Max");
    valTPSMaxEdit_ = AddEdit(this, "ValTPSMaxEdit");
    valTPSMaxEdit_->setEnabled(false);
    validazioneMaxLabel_ = AddLabel(this, "ValidazioneMaxLabel", "F2 per accettare il valore");
    for (QLabel* red : {validazioneMinLabel_, validazioneMaxLabel_})
        SetReadableText(red, QPalette::WindowText, Qt::red);
    block_ = AddLabel(this, "Block", "Block");
    selBlock_ = new QComboBox(this);
    selBlock_->setObjectName("SelBlock");
    okClaTPSBitBtn_ = new QPushButton("OK", this);
    okClaTPSBitBtn_->setObjectName("OKClaTPSBitBtn");
    closeClaTPSBitBtn_ = new QPushButton("&Close", this);
    closeClaTPSBitBtn_->setObjectName("CloseClaTPSBitBtn");
    tpsCalibration_ = new QTimer(this);
    tpsCalibration_->setObjectName("TPSCalibration");
    tpsCalibration_->setInterval(kPollMs);

    auto* layout = new QGridLayout(this);
    layout->addWidget(tensioneMinLabel_, 0, 0);
    layout->addWidget(tensPotEdit_, 0, 1);
    layout->addWidget(valTPSMinLabel_, 1, 0);
    layout->addWidget(valTPSMinEdit_, 1, 1);
    layout->addWidget(validazioneMinLabel_, 1, 2);
    layout->addWidget(valTPSMaxLabel_, 2, 0);
    layout->addWidget(valTPSMaxEdit_, 2, 1);
    layout->addWidget(validazioneMaxLabel_, 2, 2);
    layout->addWidget(block_, 3, 0);
    layout->addWidget(selBlock_, 3, 1);
    layout->addWidget(okClaTPSBitBtn_, 4, 1);
    layout->addWidget(closeClaTPSBitBtn_, 4, 2);

    connect(tpsCalibration_, &QTimer::timeout, this, [this] { TimerTick(); });
    // Filling the list or setting it back also emits this signal; filling_ keeps those changes
    // from starting a block switch.
    connect(selBlock_, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_)
            SelBlockChange();
    });
    // The values must be stored before accept(), because closing runs FormClose, which drops the
    // set and both variables. Without a set the dialog still closes as accepted.
    connect(okClaTPSBitBtn_, &QPushButton::clicked, this, [this] {
        OKClaTPSBitBtnClick();
        accept();
    });
    connect(closeClaTPSBitBtn_, &QPushButton::clicked, this, [this] { reject(); });
}

// Defined here, where ComPort is a complete type; the header only declares it, and the unique_ptr
// needs the full type to delete the port.
TTPSCalibrationForm::~TTPSCalibrationForm() = default;

// Must run before the dialog is shown. Null elements or null settings make it warn and close; a
// null set still allows polling but leaves nothing to store into. Without messages the labels keep
// their built-in texts.
void TTPSCalibrationForm::Prepare(const ElementArray* elements, Tabella* set, unsigned blockCount,
                                  const SerialSettings* settings, unsigned elementCount,
                                  const ConsoleDevice* device, const MessageList* messages) {
    elements_ = elements;
    set_ = set;
    blockCount_ = blockCount;
    serial_ = settings;
    elementCount_ = elementCount;
    device_ = device;
    messages_ = messages;
    auto text = [this](int n) { return QString::fromStdString(Message(n)); };
    if (messages_ && messages_->Count() > 0) {
        tensioneMinLabel_->setText(text(Msg::RawPotentiometerVoltage));
        setWindowTitle(text(Msg::ThrottleCalibrationTitle));
        valTPSMinLabel_->setText(text(Msg::TpsMinValue));
        validazioneMinLabel_->setText(text(Msg::PressF1ToAccept));
        valTPSMaxLabel_->setText(text(Msg::TpsMaxValue));
        validazioneMaxLabel_->setText(text(Msg::PressF2ToAccept));
        block_->setText(text(Msg::Block));
    }
    filling_ = true;
    selBlock_->clear();
    // Counts 0 and 1 both give the single entry "0", hidden below; a count of 3 gives "0", "1" and
    // "2". An entry's index thus equals its block number, which SelBlockChange relies on when it
    // sets the list back.
    const unsigned listed = blockCount_ < 2 ? 1 : blockCount_;
    for (unsigned b = 0; b < listed; ++b)
        selBlock_->addItem(QString::number(b));
    selBlock_->setCurrentIndex(0);
    filling_ = false;
    selBlock_->setVisible(blockCount_ >= 2);
    block_->setVisible(blockCount_ >= 2);
    currentBlock_ = set_ ? set_->GetBlock() : 0;
}

void TTPSCalibrationForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    // The show steps may close the dialog, which only works once its modal loop runs.
    QTimer::singleShot(0, this, [this] { FormShow(); });
}

void TTPSCalibrationForm::FormShow() {
    // The dialog may already have been closed between the show event and this queued call.
    if (closing_)
        return;
    keys_.Start();
    settings_.Read(device_);
    if (!elements_) {
        Box(Msg::ThrottleCalibrationBox, Msg::NoDescriptorLoaded, Icon::Warning);
        reject();
        return;
    }
    if (!LookUpVariables() || !OpenPort())
        return;
    if (!Ping()) {
        Box(Msg::SerialPort, Msg::EcuDoesNotAnswer, Icon::Error);
        return;
    }
    if (!ReadVariables(true))
        return;
    tpsCalibration_->start();
    selBlock_->setFocus();
}

bool TTPSCalibrationForm::LookUpVariables() {
    auto lookUp = [this](const std::string& name) {
        VariableLookup found = VariableLookup::Find(*elements_, elementCount_, name);
        if (found.result == VariableLookup::Result::Missing)
            AppDialogs().Message(name + " :" + Message(Msg::NotInDescriptor),
                                 Message(Msg::ThrottleCalibrationBox), Icon::Error,
                                 Dialogs::Buttons::Ok);
        else if (found.result == VariableLookup::Result::NotVariable)
            AppDialogs().Message(name + " :" + Message(Msg::NotACalibrationVariable),
                                 Message(Msg::ThrottleCalibrationBox), Icon::Error,
                                 Dialogs::Buttons::Ok);
        return found.copy;
    };
    // Both names are looked up before the check, so a descriptor lacking both gives a message for
    // each and then the common warning. A copy named NoName counts as not found.
    minVariable_ = lookUp(settings_.minName);
    maxVariable_ = lookUp(settings_.maxName);
    if (minVariable_->Name() == kNoName || maxVariable_->Name() == kNoName) {
        Box(Msg::ThrottleCalibrationBox, Msg::ThrottleVariablesNotFound, Icon::Warning);
        reject();
        return false;
    }
    return true;
}

bool TTPSCalibrationForm::OpenPort() {
    // The old port has to go first: assigning the new one directly would construct it while the
    // old one still exists.
    port_.reset();
    if (!serial_) {
        Box(Msg::ThrottleCalibrationBox, Msg::CannotOpenPort, Icon::Warning);
        reject();
        return false;
    }
    port_ = std::make_unique<ComPort>(*serial_);
    if (port_->Status() != 0) {
        Box(Msg::SerialPort, Msg::CannotOpenPort, Icon::Error);
        reject();
        return false;
    }
    return true;
}

bool TTPSCalibrationForm::ReadVariables(bool intoPending) {
    // Without a set there is no block to take the variables from.
    if (!set_)
        return true;
    // Offsets count from the base address of the set's current block: a base of 0x8000 and an
    // offset of 0x12 read address 0x8012. The base is therefore fetched on each call and not kept.
    const std::uint32_t base = set_->GetBaseAddress();
    const auto min = ReadByte(base + minVariable_->Offset());
    if (!min) {
        Box(Msg::SerialPort, Msg::EcuDoesNotAnswer, Icon::Error);
        return false;
    }
    valTPSMinEdit_->setText(Number(*min));
    const auto max = ReadByte(base + maxVariable_->Offset());
    if (!max) {
        Box(Msg::SerialPort, Msg::EcuDoesNotAnswer, Icon::Error);
        return false;
    }
    valTPSMaxEdit_->setText(Number(*max));
    // Reached only with both bytes read, so the pending pair is not left half replaced.
    if (intoPending) {
        pendingMin_ = *min;
        pendingMax_ = *max;
    }
    return true;
}

void TTPSCalibrationForm::TimerTick() {
    // Stopped while the reading runs and a message box may be open, whose event loop could
    // otherwise deliver further ticks. Only a successful reading starts it again.
    tpsCalibration_->stop();
    activateWindow();
    selBlock_->setFocus();
    const auto address = settings_.Address();
    // A reading address that is no 8 hex digits cannot go into the frame: no poll is sent.
    const auto value = address ? ReadByte(*address) : std::nullopt;
    if (!value) {
        Box(Msg::EcuCommunication, Msg::EcuSilentWindowWillClose, Icon::Warning);
        reject();
        return;
    }
    raw_ = *value;
    tensPotEdit_->setText(Number(raw_));
    tpsCalibration_->start();
}

void TTPSCalibrationForm::SelBlockChange() {
    const QString text = selBlock_->currentText();
    if (text.isEmpty())
        return;
    const unsigned block = text.toUInt();
    if (block >= blockCount_) {
        filling_ = true;
        selBlock_->setCurrentIndex(static_cast<int>(currentBlock_));
        filling_ = false;
        return;
    }
    // Polling rests during the whole switch and resumes at the end only if every step worked.
    tpsCalibration_->stop();
    // Comes before ReadVariables, which takes the base address from the set. The choice stays in
    // the set even when the dialog is then left without OK.
    if (set_)
        set_->SetBlock(block);
    currentBlock_ = block;
    settings_.Read(device_);
    if (!LookUpVariables() || !OpenPort())
        return;
    if (!Ping()) {
        Box(Msg::SerialPort, Msg::EcuDoesNotAnswer, Icon::Error);
        return;
    }
    // The pending values stay what was read at the start or accepted with F1 and F2.
    if (!ReadVariables(false))
        return;
    selBlock_->setFocus();
    tpsCalibration_->start();
}

void TTPSCalibrationForm::OKClaTPSBitBtnClick() {
    if (!set_) {
        Box(Msg::ThrottleCalibrationBox, Msg::NoCalibrationValuesNotStored, Icon::Information);
        return;
    }
    // An end point not taken with F1 or F2 still holds the byte read at the start, so OK stores
    // that byte, also when another block has been selected since.
    if (minVariable_)
        minVariable_->SetVal(*set_, pendingMin_, false);
    if (maxVariable_)
        maxVariable_->SetVal(*set_, pendingMax_, false);
}

void TTPSCalibrationForm::done(int result) {
    // The flag is set before FormClose because its message box can run an event loop in which done
    // is called again; the clean-up is then not repeated.
    if (!closing_) {
        closing_ = true;
        FormClose();
    }
    QDialog::done(result);
}

void TTPSCalibrationForm::FormClose() {
    tpsCalibration_->stop();
    keys_.Stop();
    // A last presence check while the port is still open; its failure is only reported and does
    // not change the dialog's result.
    if (port_ && port_->Status() == 0 && !Ping())
        Box(Msg::SerialPort, Msg::EcuDoesNotAnswer, Icon::Error);
    port_.reset();
    minVariable_.reset();
    maxVariable_.reset();
    set_ = nullptr;
}

bool TTPSCalibrationForm::FormKeyDown(QKeyEvent& event) {
    const int key = event.key();
    if (key != Qt::Key_F1 && key != Qt::Key_F2)
        return false;
    // Remembers whether polling was on, so that a key pressed while it rests, for instance after a
    // failed block switch, does not start it.
    const bool polling = tpsCalibration_->isActive();
    tpsCalibration_->stop();
    if (key == Qt::Key_F1) {
        pendingMin_ = raw_;
        valTPSMinEdit_->setText(Number(pendingMin_));
    } else {
        pendingMax_ = raw_;
        valTPSMaxEdit_->setText(Number(pendingMax_));
    }
    if (polling)
        tpsCalibration_->start();
    return true;
}

// Only whether an answer arrived counts; its content is not looked at. Without a port the result
// is false.
bool TTPSCalibrationForm::Ping() {
    return port_ && WorkshopLink(*port_)
                        .Exchange(LinkProtocol::kPresence, LinkProtocol::kAckReplyLength)
                        .has_value();
}

std::optional<std::uint8_t> TTPSCalibrationForm::ReadByte(std::uint32_t address) {
    if (!port_)
        return std::nullopt;
    const auto digits = WorkshopLink(*port_).Read(address, 1);
    if (!digits)
        return std::nullopt;
    // The byte arrives as hex digits, so "7F" gives 127; the mask keeps the low eight bits.
    return static_cast<std::uint8_t>(ReadHexText(*digits) & 0xFF);
}

void TTPSCalibrationForm::Box(int caption, int text, Icon icon) const {
    AppDialogs().Message(Message(text), Message(caption), icon, Dialogs::Buttons::Ok);
}

// A missing list or a number past its end gives the empty text, which is static because the
// returned reference must outlive the call.
const std::string& TTPSCalibrationForm::Message(int n) const {
    static const std::string none;
    return messages_ && n < messages_->Count() ? messages_->At(n) : none;
}

} // namespace console
