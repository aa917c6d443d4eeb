#include "flasher/HeadlessDownload.h"

#include "flasher/DownloadRecord.h"
#include "flasher/FlashDownload.h"
#include "flasher/ProgramFileCheck.h"
#include "flasher/kernels/KernelFolders.h"
#include "platform/production/ProductionLog.h"

#include <exception>
#include <ostream>

namespace flasher {

namespace {

// Back to the line's start; after the text, erases what a longer text left behind.
constexpr const char* LineStart = "\r";
constexpr const char* ClearToEnd = "\033[K";
constexpr int PercentStep = 5;

} // namespace

HeadlessDownload::HeadlessDownload(std::ostream& out, std::ostream& err, Style style)
    : out_(out), err_(err), style_(style) {}

int HeadlessDownload::Run(const std::string& path, int cpuCode, const std::string& portName) {
    // A file that cannot be programmed is refused before the port is opened: the download
    // erases the flash before it programs.
    ProgramLines lines;
    try {
        lines = ProgramFileCheck::Load(path);
    } catch (const std::exception& error) {
        err_ << error.what() << std::endl;
        return 2;
    }
    std::optional<BootKernel> kernel;
    try {
        kernel = FindKernel(cpuCode, kernelsFolder_);
    } catch (const std::exception& error) {
        err_ << error.what() << std::endl;
        return 2;
    }
    SerialSettings settings;
    settings.portName = portName;
    int sectors = 16;
    std::optional<platform::ProductionRecord> record;
    std::optional<platform::ProductionLog> log;
    if (production_) {
        record = BeginDownloadRecord(path, *kernel, portName, ecu_);
        log.emplace(*production_);
        // Before anything reaches the ECU; its outcome is told with the end.
        log->Write(*record);
        holdSuccess_ = true;
    }
    DownloadOutcome outcome;
    {
        const platform::StopSignals stopSignals(stop_);
        FlashDownload download(*this, &stop_);
        download.Run(lines, *kernel, settings, sectors);
        outcome = download.Outcome();
    }
    bool lost = false;
    if (record) {
        FinishDownloadRecord(*record, outcome, stop_.Requested());
        const auto kept = log->Write(*record);
        for (const std::string& line :
             platform::ProductionNotice(*record, kept, DownloadNoticeTexts()))
            err_ << line << std::endl;
        lost = kept.kept == platform::RecordOutcome::Kept::Lost;
        holdSuccess_ = false;
        for (const std::string& line : held_)
            PrintLine(line);
        held_.clear();
    }
    // A second stop asks for the way out, not for the flash's state.
    if (stop_.Count() > 1 && stop_.Signal() != 0)
        return 128 + stop_.Signal();
    const int status = outcome.ExitStatus();
    if (status == 0 && lost) {
        err_ << "Done, but its production record could not be kept" << std::endl;
        return kRecordLost;
    }
    return status;
}

std::string HeadlessDownload::ProgressText(int done, int count, std::chrono::milliseconds elapsed) {
    // For 12 of 128 blocks after 500 ms: 1200 / 128 gives 9 %, 500 * 116 / 12 gives 4833 ms left,
    // and adding 999 before dividing rounds that up to 5 s. A count of 0 reads as 100 %.
    const long long percent = count > 0 ? 100LL * done / count : 100;
    std::string text = "Blocks " + std::to_string(done) + "/" + std::to_string(count) + " (" +
                       std::to_string(percent) + " %)";
    if (done > 0) {
        const long long leftMs = elapsed.count() * (count - done) / done;
        text += ", time left " + std::to_string((leftMs + 999) / 1000) + " s";
    }
    return text;
}

void HeadlessDownload::BlocksProgrammed(int done, int count) {
    // The call with 0 blocks done starts the clock for the time left, so it has to come before the
    // others.
    if (done == 0)
        programmingStart_ = std::chrono::steady_clock::now();
    if (style_ == Style::Quiet || count == 0)
        return;
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - programmingStart_);
    if (style_ == Style::Terminal) {
        shownProgress_ = ProgressText(done, count, elapsed);
        out_ << LineStart << shownProgress_ << ClearToEnd << std::flush;
        if (done == count)
            EndProgressLine();
        return;
    }
    if (done == 0) {
        printedStep_ = 0;
        return;
    }
    // At 12 of 128 blocks, 9 % is step 1; block 13 reaches 10 % and step 2. With few blocks a call
    // can jump several steps and still prints one line: 1 of 4 goes straight to step 5.
    const int step = static_cast<int>(100LL * done / count) / PercentStep;
    if (step > printedStep_) {
        printedStep_ = step;
        out_ << ProgressText(done, count, elapsed) << std::endl;
    }
}

void HeadlessDownload::PrintLine(const std::string& line) {
    if (style_ == Style::Quiet)
        return;
    if (shownProgress_.empty()) {
        out_ << line << std::endl;
        return;
    }
    // Over the progress line, which comes back below it.
    out_ << LineStart << line << ClearToEnd << "\n" << shownProgress_ << std::flush;
}

// Harmless when no progress is on show, so callers need not test first.
void HeadlessDownload::EndProgressLine() {
    if (shownProgress_.empty())
        return;
    out_ << "\n" << std::flush;
    shownProgress_.clear();
}

void HeadlessDownload::AddProgressLine(const std::string& line) {
    // The progress line is left standing above this one, whereas AddStatLine keeps it on show
    // below its text.
    EndProgressLine();
    PrintLine(line);
}

void HeadlessDownload::AddStatLine(const std::string& line) {
    PrintLine(line);
}

void HeadlessDownload::SetStatusText(const std::string& text) {
    // Only the final word; the rest is for a window's status bar.
    if (text == FlashDownload::SuccessText) {
        EndProgressLine();
        if (holdSuccess_)
            held_.push_back(text);
        else
            PrintLine(text);
    }
}

void HeadlessDownload::ShowError(const std::string& text, const std::string&) {
    EndProgressLine();
    err_ << text << std::endl;
}

void HeadlessDownload::StateKnown(const DownloadOutcome& outcome) {
    if (outcome.ending == DownloadOutcome::Ending::Programmed) {
        if (holdSuccess_)
            held_.push_back(outcome.StateText());
        else
            PrintLine(outcome.StateText());
        return;
    }
    EndProgressLine();
    if (outcome.message == DownloadMessage::Interrupted)
        err_ << outcome.text << std::endl;
    err_ << outcome.StateText() << std::endl;
}

long HeadlessDownload::Ticks() {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start_)
            .count());
}

} // namespace flasher
