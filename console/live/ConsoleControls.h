#pragma once

#include <string>

// The parts of the main window the acquisition worker changes. Every call is made in the
// window thread (the worker hands them over through its UiBridge).
class ConsoleControls {
public:
    enum class SpeedButton { AvviaConsole, FermaConsole, AvviaAcquisizione, FermaAcquisizione };
    enum class MenuItem {
        AvviaConsole,
        FermaConsole,
        AvviaAcquisizione,
        FermaAcquisizione,
        DataLogger
    };

    virtual ~ConsoleControls() = default;

    virtual void ShowButton(SpeedButton button, bool shown) = 0;
    virtual void EnableItem(MenuItem item, bool enabled) = 0;
    // Panels 0 to 3 of the status bar.
    virtual void SetStatusText(int panel, const std::string& text) = 0;
    // The viewer's value box at shown position n.
    virtual void SetValueText(int n, const std::string& text) = 0;
    // A message box with the error icon and an OK button.
    virtual void ShowError(const std::string& text, const std::string& caption) = 0;
    // The same box for a worker that goes on: the call returns before the box is answered.
    virtual void PostError(const std::string& text, const std::string& caption) {
        ShowError(text, caption);
    }
};
