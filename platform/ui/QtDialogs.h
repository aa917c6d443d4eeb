#pragma once

#include "platform/ui/Dialogs.h"

namespace platform {

// Dialogs shown with QMessageBox, QFileDialog and QInputDialog over the active window.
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
