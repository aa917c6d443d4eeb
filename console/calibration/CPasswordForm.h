#pragma once

#include "console/link/ComPort.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace console {

// Asks for the ECU password: exactly eight hex digits, typed in any case, shown masked. It can
// be left only through its close button, which becomes usable after the eighth digit.
class TPasswordForm : public QDialog {
public:
    static constexpr int kLength = 8;

    explicit TPasswordForm(QWidget* owner);
    ~TPasswordForm() override;

    QLineEdit* PasswordMaskEdit() const { return passwordMaskEdit_; }
    QPushButton* CloseBitBtn() const { return closeBitBtn_; }
    int Accepted() const { return accepted_; }
    // Hands the typed digits over and wipes them from the dialog.
    std::string TakePassword();

    // The prompt that ComPort and the transfers call when the ECU wants its password.
    static PasswordPrompt Prompt(QWidget* owner);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool FilterKey(QKeyEvent* event);

    QLabel* label1_;
    QLineEdit* passwordMaskEdit_;
    QPushButton* closeBitBtn_;
    int accepted_ = 0;
    bool leaving_ = false;
};

} // namespace console
