#pragma once

#include <QApplication>

#include <string>

// The programs' application object: an exception that leaves an event handler is shown in an
// error box with its text instead of ending the program.
class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // The error box itself, also used around the steps of main.
    static void ShowError(const std::string& text);
};

// Reads the decimal separator and the short date format of the system locale into
// Formats(); call once at start, before any thread runs.
void InitFormatsFromSystemLocale();
// A Qt date format ("dd/MM/yyyy", "M/d/yy") in the letters Formats() uses ("dd/mm/yyyy").
std::string ShortDateFormatFromQt(const std::string& qtFormat, char* separator);
