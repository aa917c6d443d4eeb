#pragma once

#include "platform/ui/Dialogs.h"

class QWidget;

namespace platform {

// The window a box or file dialog stands over: the active window, else the program's main
// window, the visible one first, else the one still being built (at the first start no window
// is active yet, and on Wayland a box without a parent stands anywhere on the screen).
QWidget* DialogParent();

// Dialogs shown with QMessageBox, QFileDialog and QInputDialog over DialogParent().
class QtDialogs : public Dialogs {
public:
    using Dialogs::Message;
    Answer Message(const std::string& text, const std::string& caption, Icon icon, Buttons buttons,
                   std::optional<Answer> preferred) override;
    std::optional<std::string> OpenFile(const std::string& title, const std::string& filter,
                                        const std::string& start) override;
    std::optional<std::string> SaveFile(const std::string& title, const std::string& filter,
                                        const std::string& start) override;
    std::optional<std::string> AskText(const std::string& title, const std::string& label,
                                       const std::string& initial) override;
};

} // namespace platform
