/*
 * Puts the program's message boxes, file choices and text questions on the screen through Qt's
 * modal dialogs. Each call looks up its parent window afresh with DialogParent, translates its
 * arguments to Qt's types and blocks until the user is done. The file and text questions give
 * nullopt when the user backs out, so a caller can tell that from an answer.
 */
#include "platform/ui/QtDialogs.h"

#include "platform/qt/QtText.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>

namespace platform {

namespace {

QMessageBox::Icon ToQt(Dialogs::Icon icon) {
    switch (icon) {
    case Dialogs::Icon::Information:
        return QMessageBox::Information;
    case Dialogs::Icon::Warning:
        return QMessageBox::Warning;
    case Dialogs::Icon::Error:
        return QMessageBox::Critical;
    case Dialogs::Icon::Question:
        return QMessageBox::Question;
    case Dialogs::Icon::None:
        break;
    }
    // None ends up here, and so would a value outside the enum.
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons ToQt(Dialogs::Buttons buttons) {
    switch (buttons) {
    case Dialogs::Buttons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case Dialogs::Buttons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case Dialogs::Buttons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case Dialogs::Buttons::Ok:
        break;
    }
    // A value outside the enum also gets Ok, so the box is never without a button.
    return QMessageBox::Ok;
}

QMessageBox::StandardButton ToQt(Dialogs::Answer answer) {
    switch (answer) {
    case Dialogs::Answer::Ok:
        return QMessageBox::Ok;
    case Dialogs::Answer::Cancel:
        return QMessageBox::Cancel;
    case Dialogs::Answer::Yes:
        return QMessageBox::Yes;
    case Dialogs::Answer::No:
        break;
    }
    return QMessageBox::No;
}

} // namespace

// The active window may itself be a dialog, and a box it raises then stands over it. Otherwise
// only main windows count: the first visible one ends the search, while a hidden one is just
// remembered in case no visible one turns up. The result is null when there is no main window
// either, and the dialog then has no parent.
QWidget* DialogParent() {
    if (QWidget* active = QApplication::activeWindow())
        return active;
    QWidget* building = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!qobject_cast<QMainWindow*>(window))
            continue;
        if (window->isVisible())
            return window;
        // A box the main window's start shows comes before the window itself does.
        if (!building)
            building = window;
    }
    return building;
}

Dialogs::Answer QtDialogs::Message(const std::string& text, const std::string& caption, Icon icon,
                                   Buttons buttons, std::optional<Answer> preferred) {
    QMessageBox box(ToQt(icon), Q(caption), Q(text), ToQt(buttons), DialogParent());
    // Without this Qt guesses the format, and a text that looks like HTML would be rendered
    // instead of shown as it reads.
    box.setTextFormat(Qt::PlainText);
    // With no preferred answer, the choice of default button is left to Qt.
    if (preferred)
        box.setDefaultButton(ToQt(*preferred));
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Cancel:
        return Answer::Cancel;
    default:
        // Closed by the title bar: the most cautious answer the box offered.
        return buttons == Buttons::Ok      ? Answer::Ok
               : buttons == Buttons::YesNo ? Answer::No
                                           : Answer::Cancel;
    }
}

std::optional<std::string> QtDialogs::OpenFile(const std::string& title, const std::string& filter,
                                               const std::string& start) {
    const QString path =
        QFileDialog::getOpenFileName(DialogParent(), Q(title), Q(start), Q(filter));
    // Qt reports a cancelled dialog as an empty path.
    if (path.isEmpty())
        return std::nullopt;
    return path.toStdString();
}

// Only picks a path; creating or writing the file is left to the caller.
std::optional<std::string> QtDialogs::SaveFile(const std::string& title, const std::string& filter,
                                               const std::string& start) {
    const QString path =
        QFileDialog::getSaveFileName(DialogParent(), Q(title), Q(start), Q(filter));
    if (path.isEmpty())
        return std::nullopt;
    return path.toStdString();
}

std::optional<std::string> QtDialogs::AskText(const std::string& title, const std::string& label,
                                              const std::string& initial) {
    // Built by hand rather than with QInputDialog::getText, because the label inside has to be
    // reached before the dialog is shown.
    QInputDialog dialog(DialogParent());
    dialog.setWindowTitle(Q(title));
    dialog.setLabelText(Q(label));
    dialog.setTextValue(Q(initial));
    dialog.setInputMode(QInputDialog::TextInput);
    // The label is ours, but what it quotes may come from a file.
    if (auto* shown = dialog.findChild<QLabel*>())
        shown->setTextFormat(Qt::PlainText);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // An accepted but empty field gives an empty string, not nullopt.
    return dialog.textValue().toStdString();
}

} // namespace platform
