#pragma once

#include "flasher/DownloadOutcome.h"

#include <string>

namespace flasher {

// Where a download shows its progress and takes its time from: the main window, a command-line
// front end or a test.
class DownloadObserver {
public:
    virtual ~DownloadObserver() = default;

    // The progress monitor's lines.
    virtual void AddProgressLine(const std::string& line) = 0;
    virtual void ClearProgressLines() = 0;
    // The block report lines.
    virtual void AddStatLine(const std::string& line) = 0;
    virtual void ClearStatLines() = 0;
    // The status bar's text; empty clears it.
    virtual void SetStatusText(const std::string& text) = 0;
    // The progress bar runs from 0 to max.
    virtual void SetProgressRange(int max) = 0;
    virtual void SetProgressPosition(int position) = 0;
    // The programming's own count: of the blocks that go over the wire (blank ones are skipped
    // at once), how many are done; (0, count) before the first.
    virtual void BlocksProgrammed(int /*done*/, int /*count*/) {}
    // The error box: text, caption, error icon.
    virtual void ShowError(const std::string& text, const std::string& caption) = 0;
    // A counter that grows by one every second; every time limit of the download is counted
    // in these ticks.
    virtual long Ticks() = 0;
    // Serves pending window messages while the download waits.
    virtual void ServeMessages() = 0;
    // Whether an error ending waits a few ticks with "Uscita in corso..." on show: a window
    // keeps the text readable for a moment, a front end without a status bar need not wait.
    virtual bool KeepsExitPause() const { return true; }
    // How the download ended and what the flash holds now: after the error box, or at a stop,
    // before the ending's pause; after success, once the port is closed.
    virtual void StateKnown(const DownloadOutcome& /*outcome*/) {}
    // The download is over, after its success or error ending.
    virtual void DownloadEnded(bool success) = 0;
};

} // namespace flasher
