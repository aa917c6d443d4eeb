#pragma once

#include <optional>
#include <string>

namespace platform {

// Message boxes and file dialogs, as every window asks for them. Production shows Qt's
// dialogs; tests install a scripted one. Texts are always shown as plain text.
class Dialogs {
public:
    enum class Icon { None, Information, Warning, Error, Question };
    enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
    enum class Answer { Ok, Cancel, Yes, No };

    virtual ~Dialogs() = default;

    // `preferred` is the button that Return presses; without it the toolkit's own choice.
    virtual Answer Message(const std::string& text, const std::string& caption, Icon icon,
                           Buttons buttons, std::optional<Answer> preferred) = 0;
    Answer Message(const std::string& text, const std::string& caption, Icon icon,
                   Buttons buttons) {
        return Message(text, caption, icon, buttons, std::nullopt);
    }
    // The chosen path, or nothing when the user cancelled. `filter` is in Qt's form
    // ("Message files (*.dvl *.lng)"); `start` is a folder or a file to preselect.
    virtual std::optional<std::string> OpenFile(const std::string& title, const std::string& filter,
                                                const std::string& start) = 0;
    virtual std::optional<std::string> SaveFile(const std::string& title, const std::string& filter,
                                                const std::string& start) = 0;
    // A line the user types after `label`, starting as `initial`; nothing when cancelled.
    virtual std::optional<std::string> AskText(const std::string& title, const std::string& label,
                                               const std::string& initial) = 0;
};

// The one place every window takes its dialogs from. Until something is installed, the
// Qt dialogs serve.
Dialogs& AppDialogs();
// Installs `dialogs` (not owned) and returns the previous one; nullptr goes back to Qt's.
Dialogs* SetAppDialogs(Dialogs* dialogs);

} // namespace platform
