#pragma once

#include "platform/qt/QtFormats.h"

#include <QApplication>

#include <string>

namespace platform {

// The programs' application object: an exception that leaves an event handler is shown in an
// error box with its text instead of ending the program.
class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // The error box itself, also used around the steps of main; its caption is the title.
    static void ShowError(const std::string& text);
    // The application title. Not Qt's display name: window managers would show that after
    // every window caption.
    static void SetTitle(const std::string& title);

    // True when no window can open: neither an X nor a Wayland display is named, and no Qt
    // platform is chosen on the command line or in QT_QPA_PLATFORM. Asked before the object is
    // made, because Qt aborts the program without one.
    static bool DisplayMissing(int argc, char** argv);
    // The lines a program prints then: what is missing and which commands need no display.
    static std::string NoDisplayText(const std::string& program, const std::string& commands);
};

} // namespace platform
