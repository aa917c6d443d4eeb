#pragma once

#include "console/workshop/EndOfLineBlock.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class QToolButton;

namespace platform {
enum class Operation;
class RecordSink;
} // namespace platform

namespace console {

class ClickLabel;
class ComPort;
class ConsoleDevice;
class MessageList;

// The end-of-line dialog: shows the ECU's end-of-line block and hour meter, follows the
// throttle sensor's raw reading so that the current position can be stored as the minimum or
// the maximum, and writes the block back.
class TFineLineaForm : public QDialog {
public:
    // What a timer tick does: follow the throttle reading in the minimum or the maximum label,
    // wait, or read the block.
    enum class LiveState {
        MinimumLive = 0,
        // The minimum is kept; the maximum label follows from the next tick.
        MaximumNext = 1,
        MaximumLive = 2,
        // The maximum was written; the block is read again on the third tick.
        MaximumWritten = 3,
        BlockReadNext = 4,
        BlockReadDue = 5,
    };

    // Nothing is owned. The port and the device are set before the dialog is shown.
    TFineLineaForm(QWidget* owner, const MessageList& messages);

    void SetPort(ComPort* port) { port_ = port; }
    // The console device the throttle sensor's address comes from; may be null.
    void SetDevice(const ConsoleDevice* device) { device_ = device; }
    // The port's device, for the production record of a write.
    void SetPortDevice(std::string device) { portDevice_ = std::move(device); }
    // Where the production record of a write goes; none: it is kept by nobody.
    void SendRecordsTo(platform::RecordSink* records) { records_ = records; }

    LiveState State() const { return state_; }
    const std::string& ThrottleAddress() const { return throttleAddress_; }
    // The block as last read, with the date DataEditExit kept.
    const EndOfLineBlock& Block() const { return block_; }

    void FormShow();
    void TimerTimer();
    void FormKeyDown(int key);
    void FMinSetLabelClick();
    void FMinSetLabelDblClick();
    void FMaxSetLabelClick();
    void FMaxSetLabelDblClick();
    void SetFinelineaButtonClick();
    void ResetDefEndLineButtonClick();
    void ContaoreEditEnter();
    void ContaoreEditExit();
    void DataEditEnter();
    void DataEditExit();
    // A key in the date field or its Today button: today's date, kept for the next write.
    void DataTodayClick();
    void COMin0EditExit();
    void COMin1EditExit();
    void CInjTotale0EditExit();
    void CInjTotale1EditExit();
    void Idle0EditExit();
    void Idle1EditExit();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Runs `write`, then reads the block back, and leaves the production record of
    // `operation`: the block before, the one read back (or, when that failed, `sent`).
    bool WriteAndReadBack(platform::Operation operation, const std::function<bool()>& write,
                          const std::optional<EndOfLineBlock>& sent);
    void BuildThrottlePanel();
    void BuildMapPanel();
    void BuildStatsPanel();
    QLineEdit* Edit(QWidget* parent, const char* name);
    QLabel* Label(QWidget* parent, const char* name, const std::string& text);

    // Each exchange gives false once it has failed 5 times; the dialog is then closing.
    bool ReadBlock();
    bool ReadThrottleInto(ClickLabel* label);
    bool WriteByte(std::uint32_t address, std::uint8_t value);
    void ShowBlock();
    // The line under the write button: what the write changed and whether the read-back matched.
    void ShowWritten(const EndOfLineBlock& read, const EndOfLineBlock& sent);
    void GiveUp();
    void Check(QLineEdit* edit, std::optional<std::string> (*check)(const std::string&));

    const MessageList& messages_;
    ComPort* port_ = nullptr;
    const ConsoleDevice* device_ = nullptr;
    std::string portDevice_;
    platform::RecordSink* records_ = nullptr;
    std::string throttleAddress_;
    LiveState state_ = LiveState::BlockReadDue;
    EndOfLineBlock block_;
    // The block as the ECU gave it last, before any field was edited.
    EndOfLineBlock lastRead_;
    // An exchange or its warning box is on; timer ticks wait for it.
    bool busy_ = false;
    bool closing_ = false;

    QWidget* fMinFMaxPanel_;
    QLineEdit* fMinEdit_;
    QLineEdit* fMaxEdit_;
    ClickLabel* fMinSetLabel_;
    ClickLabel* fMaxSetLabel_;
    QLabel* throttleHintLabel_;
    QWidget* mapDependPanel_;
    QTabWidget* pageControl1_;
    QLineEdit* coMin0Edit_;
    QLineEdit* coMin1Edit_;
    QLineEdit* cInjTotale0Edit_;
    QLineEdit* cInjTotale1Edit_;
    QLineEdit* idle0Edit_;
    QLineEdit* idle1Edit_;
    QWidget* statsPanel_;
    QLineEdit* nTelaioEdit_;
    QLineEdit* nMotoreEdit_;
    QLineEdit* dataEdit_;
    QToolButton* dataTodayButton_;
    QLineEdit* mapIdEdit_;
    QPushButton* setFineLineaButton_;
    QLabel* writeResultLabel_;
    QPushButton* setDefEndLineButton_;
    QPushButton* leggiOreButton_;
    QLineEdit* contaoreEdit_;
    QLineEdit* contaoreMEdit_;
    QTimer* timer_;
};

} // namespace console
