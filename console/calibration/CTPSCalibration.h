#pragma once

#include "console/calibration/Element.h"
#include "console/calibration/ThrottleSettings.h"
#include "console/calibration/Variable.h"
#include "console/link/SerialSettings.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/KeyPreview.h"

#include <QDialog>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace console {

class ConsoleDevice;
class ComPort;
class MessageList;
class Tabella;

// Teaches the ECU the throttle sensor's end points: polls the raw reading every 100 ms, F1 and
// F2 take it as minimum and maximum, OK stores both into the current block of the set.
class TTPSCalibrationForm : public QDialog {
public:
    explicit TTPSCalibrationForm(QWidget* owner);
    ~TTPSCalibrationForm() override;

    // Nothing is owned; everything must outlive the dialog's modal run.
    void Prepare(const ElementArray* elements, Tabella* set, unsigned blockCount,
                 const SerialSettings* settings, unsigned elementCount, const ConsoleDevice* device,
                 const MessageList* messages);

    bool WriteAfterOk() const { return settings_.writeAfterOk; }
    std::uint8_t PendingMin() const { return pendingMin_; }
    std::uint8_t PendingMax() const { return pendingMax_; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void FormShow();
    // F1 and F2 take the reading as minimum and maximum, whichever control has the focus.
    bool FormKeyDown(QKeyEvent& event);
    void TimerTick();
    void SelBlockChange();
    void OKClaTPSBitBtnClick();
    void FormClose();

    // Both variable copies by name; false (after the messages) when either is missing.
    bool LookUpVariables();
    // A new port and the presence check; false after its message.
    bool OpenPort();
    // The two variables' bytes at the current block into their edits; false after 115.
    bool ReadVariables(bool intoPending);
    bool Ping();
    std::optional<std::uint8_t> ReadByte(std::uint32_t address);
    void Box(int caption, int text, platform::Dialogs::Icon icon) const;
    const std::string& Message(int n) const;

    const ElementArray* elements_ = nullptr;
    unsigned elementCount_ = 0;
    Tabella* set_ = nullptr;
    unsigned blockCount_ = 0;
    const SerialSettings* serial_ = nullptr;
    const ConsoleDevice* device_ = nullptr;
    const MessageList* messages_ = nullptr;

    ThrottleSettings settings_;
    std::uint8_t raw_ = 0;
    std::uint8_t pendingMin_ = 0;
    std::uint8_t pendingMax_ = 0;
    std::optional<Variable> minVariable_;
    std::optional<Variable> maxVariable_;
    std::unique_ptr<ComPort> port_;
    unsigned currentBlock_ = 0;
    bool filling_ = false;
    bool shown_ = false;
    bool closing_ = false;

    QLabel* tensioneMinLabel_;
    QLineEdit* tensPotEdit_;
    QLabel* valTPSMinLabel_;
    QLineEdit* valTPSMinEdit_;
    QLabel* validazioneMinLabel_;
    QLabel* valTPSMaxLabel_;
    QLineEdit* valTPSMaxEdit_;
    QLabel* validazioneMaxLabel_;
    QLabel* block_;
    QComboBox* selBlock_;
    QPushButton* okClaTPSBitBtn_;
    QPushButton* closeClaTPSBitBtn_;
    QTimer* tpsCalibration_;
    platform::KeyPreview keys_{this, [this](QKeyEvent& event) { return FormKeyDown(event); }};
};

} // namespace console
