/*
 * Shows exceptions that escape event handlers in an error box, so the event loop goes on, and
 * tells before start-up whether a display is named. The box goes through AppDialogs, with a
 * caption shared by the whole process.
 */
#include "platform/ui/Application.h"

#include "platform/ui/Dialogs.h"

#include <cstdlib>
#include <cstring>
#include <exception>

namespace platform {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowError(e.what());
    } catch (...) {
        ShowError("Unknown error");
    }
    // After an exception the event is reported as not handled.
    return false;
}

namespace {

// Built on first use, so the title can be set before an Application exists; empty until SetTitle.
std::string& Title() {
    static std::string title;
    return title;
}

} // namespace

void Application::ShowError(const std::string& text) {
    AppDialogs().Message(text, Title(), Dialogs::Icon::Error, Dialogs::Buttons::Ok);
}

void Application::SetTitle(const std::string& title) {
    Title() = title;
}

bool Application::DisplayMissing(int argc, char** argv) {
    const auto named = [](const char* variable) {
        const char* value = std::getenv(variable);
        // A variable set to an empty string counts as unset.
        return value != nullptr && *value != '\0';
    };
    if (named("QT_QPA_PLATFORM") || named("DISPLAY") || named("WAYLAND_DISPLAY"))
        return false;
    // Both "-platform xcb" and "-platform=xcb" count; 10 is the length of "-platform=".
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strncmp(argv[i], "-platform=", 10) == 0)
            return false;
    return true;
}

std::string Application::NoDisplayText(const std::string& program, const std::string& commands) {
    return program + ": no display was found (neither DISPLAY nor WAYLAND_DISPLAY is set), so " +
           "the window cannot open.\nThese work without a display: " + commands + " (" + program +
           " --help lists them).\n";
}

} // namespace platform
