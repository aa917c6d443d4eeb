#include "console/calibration/CPasswordForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace console {

TPasswordForm::TPasswordForm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName("PasswordForm");
    setWindowTitle("Password...");
    label1_ = new QLabel(this);
    label1_->setObjectName("Label1");
    passwordMaskEdit_ = new QLineEdit(this);
    passwordMaskEdit_->setObjectName("PasswordMaskEdit");
    passwordMaskEdit_->setMaxLength(kLength);
    passwordMaskEdit_->setEchoMode(QLineEdit::Password);
    passwordMaskEdit_->setStyleSheet(
        "QLineEdit { lineedit-password-character: 35; lineedit-password-mask-delay: 0; }");
    // Typing is the only way in: no paste menu, no drops, no input method.
    passwordMaskEdit_->setContextMenuPolicy(Qt::NoContextMenu);
    passwordMaskEdit_->setAcceptDrops(false);
    passwordMaskEdit_->setAttribute(Qt::WA_InputMethodEnabled, false);
    passwordMaskEdit_->installEventFilter(this);
    closeBitBtn_ = new QPushButton("&Close", this);
    closeBitBtn_->setObjectName("CloseBitBtn");
    closeBitBtn_->setEnabled(false);
    connect(closeBitBtn_, &QPushButton::clicked, this, [this] {
        leaving_ = true;
        accept();
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label1_);
    layout->addWidget(passwordMaskEdit_);
    layout->addWidget(closeBitBtn_);
    setFixedSize(sizeHint());
}

TPasswordForm::~TPasswordForm() {
    passwordMaskEdit_->clear();
}

std::string TPasswordForm::TakePassword() {
    QString text = passwordMaskEdit_->text();
    // Setting the text also drops the edit's undo history, which holds every digit.
    passwordMaskEdit_->clear();
    std::string password = text.toStdString();
    text.fill(QChar(0));
    return password;
}

PasswordPrompt TPasswordForm::Prompt(QWidget* owner) {
    return [owner]() -> std::optional<std::string> {
        TPasswordForm form(owner);
        if (form.exec() != QDialog::Accepted)
            return std::nullopt;
        return form.TakePassword();
    };
}

bool TPasswordForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == passwordMaskEdit_ && event->type() == QEvent::KeyPress)
        return FilterKey(static_cast<QKeyEvent*>(event));
    return QDialog::eventFilter(watched, event);
}

bool TPasswordForm::FilterKey(QKeyEvent* event) {
    const int key = event->key();
    if (accepted_ >= kLength) {
        // The entry is complete: nothing may change it any more; Enter and Tab reach the
        // close button.
        return !(key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab ||
                 key == Qt::Key_Backtab);
    }
    const QString text = event->text();
    if (text.size() == 1 && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        const QChar c = text.at(0).toUpper();
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) {
            passwordMaskEdit_->end(false);
            passwordMaskEdit_->insert(QString(c));
            ++accepted_;
            if (accepted_ == kLength)
                closeBitBtn_->setEnabled(true);
            return true;
        }
    }
    // Everything else is held off, editing and moving inside the entry included: they would
    // part the digits from their count.
    if (!text.isEmpty() || key == Qt::Key_Delete || key == Qt::Key_Backspace)
        QApplication::beep();
    return true;
}

void TPasswordForm::reject() {
    // Escape does not leave: only the close button does.
}

void TPasswordForm::closeEvent(QCloseEvent* event) {
    if (leaving_)
        event->accept();
    else
        event->ignore();
}

} // namespace console
