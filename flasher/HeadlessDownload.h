#pragma once

#include "flasher/DownloadObserver.h"
#include "platform/EcuNumbers.h"
#include "platform/StopRequest.h"
#include "platform/production/ProductionSettings.h"

#include <chrono>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace flasher {

// A download's progress as text: progress and block report lines to `out` as they happen,
// error texts to `err`. Ticks are real seconds. While the blocks are programmed, their count,
// the percentage and the time left go to `out` as the style says.
class HeadlessDownload : public DownloadObserver {
public:
    enum class Style {
        // A line every 5 %, for a log or a pipe.
        Lines,
        // One line rewritten in place, for a person at a terminal.
        Terminal,
        // Nothing on `out`; errors still go to `err`.
        Quiet,
    };

    HeadlessDownload(std::ostream& out, std::ostream& err, Style style = Style::Lines);

    // Every download that reaches for the ECU leaves a production record in this store.
    void KeepRecords(platform::ProductionSettings settings) { production_ = std::move(settings); }
    // The folder the command line names for the maker's kernel files; empty: the user's and the
    // installed kernels folders.
    void KernelsFrom(std::string folder) { kernelsFolder_ = std::move(folder); }
    // The numbers of the ECU to flash, for its record; empty: not known.
    void NameEcu(platform::EcuNumbers ecu) { ecu_ = std::move(ecu); }

    // Reads and checks the file and the kernel and downloads it; the process's exit status: 0
    // programmed, 1 failed with the flash untouched, 2 a file refused, 3 the flash erased or partly
    // programmed. SIGINT, SIGTERM or SIGHUP stops it at once, with the port put back and the
    // record written; after a second one the status is 128 + that signal.
    int Run(const std::string& path, int cpuCode, const std::string& portName);
    // The status of a download done whose production record could not be kept.
    static constexpr int kRecordLost = 4;

    // "Blocks 12/128 (9 %), time left 5 s": the time left is what the blocks done so far took,
    // spread over the rest, rounded up to whole seconds; none before the first block.
    static std::string ProgressText(int done, int count, std::chrono::milliseconds elapsed);

    void AddProgressLine(const std::string& line) override;
    void ClearProgressLines() override {}
    void AddStatLine(const std::string& line) override;
    void ClearStatLines() override {}
    void SetStatusText(const std::string& text) override;
    void SetProgressRange(int) override {}
    void SetProgressPosition(int) override {}
    void BlocksProgrammed(int done, int count) override;
    void ShowError(const std::string& text, const std::string& caption) override;
    void StateKnown(const DownloadOutcome& outcome) override;
    long Ticks() override;
    void ServeMessages() override {}
    // Nobody reads a status bar here.
    bool KeepsExitPause() const override { return false; }
    void DownloadEnded(bool) override {}

private:
    // A whole line to `out`, below the progress line on show.
    void PrintLine(const std::string& line);
    // Ends the progress line on show, so that what follows starts on a line of its own.
    void EndProgressLine();

    std::ostream& out_;
    std::ostream& err_;
    Style style_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point programmingStart_;
    // Terminal: the progress text on show, empty when none is.
    std::string shownProgress_;
    // Lines: the last 5 % step printed.
    int printedStep_ = 0;
    std::optional<platform::ProductionSettings> production_;
    // The success's lines, held until the record tells of it: a kill in between must not leave
    // a success on the screen and no record of it.
    bool holdSuccess_ = false;
    std::vector<std::string> held_;
    std::string kernelsFolder_;
    platform::EcuNumbers ecu_;
    platform::StopRequest stop_;
};

} // namespace flasher
