#pragma once

#include <QApplication>
#include <QLocale>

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

// Reads the decimal separator and the short date format of the system locale into
// Formats(); call once at start, before any thread runs.
void InitFormatsFromSystemLocale();
void InitFormatsFromLocale(const QLocale& locale);

// The date form that DateToStr writes and StrToDate reads back: the locale's numeric order
// and separator with a four-digit year; a locale that names the month or has no separator
// gets its order as dd/mm/yyyy, one without a day, month and year gets dd/mm/yyyy.
struct DateFormat {
    std::string format; // letters as in FormatSettings::shortDateFormat
    char separator;
};
DateFormat DateFieldFormatFromQt(const std::string& qtFormat);

} // namespace platform
