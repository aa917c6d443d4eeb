/*
 * Records the calls a download makes on its observer, so that a test can look afterwards at what
 * was shown and in which order. Lines go into two lists: one is emptied when the download clears
 * its display, the other keeps everything. Status texts, errors, block reports and outcomes are
 * appended, while the plain values hold the latest state. Nothing is locked, so read the fields on
 * the thread that makes the calls or after it has finished.
 */
#pragma once

#include "flasher/DownloadObserver.h"

#include <chrono>
#include <string>
#include <utility>
#include <vector>

using namespace flasher;
using namespace platform;

// Keeps what a download shows, as a window would; a tick lasts tickMs instead of a second.
class RecordingObserver : public DownloadObserver {
public:
    explicit RecordingObserver(int tickMs = 20) : tickMs_(tickMs) {}

    std::vector<std::string> progress; // the progress monitor as it stands
    // Not emptied by ClearProgressLines, so lines that have since been cleared can still be found.
    std::vector<std::string> progressEver;
    std::vector<std::string> stat;
    std::vector<std::string> statEver;
    std::vector<std::string> statusTexts; // every status text set, in order
    std::string statusText;
    std::vector<std::pair<std::string, std::string>> errors; // text, caption
    int progressMax = 100;
    int progressPosition = 0;
    // Highest maximum set so far; a later, smaller range does not lower it.
    int progressMaxSeen = 0;
    std::vector<std::pair<int, int>> blocksProgrammed; // done, count; every report in order
    // A count rather than a flag, so that a second ending shows up.
    int ended = 0;
    bool succeeded = false;
    // Every ending told, in order.
    std::vector<DownloadOutcome> states;

    void AddProgressLine(const std::string& line) override {
        progress.push_back(line);
        progressEver.push_back(line);
    }
    void ClearProgressLines() override { progress.clear(); }
    void AddStatLine(const std::string& line) override {
        stat.push_back(line);
        statEver.push_back(line);
    }
    void ClearStatLines() override { stat.clear(); }
    void SetStatusText(const std::string& text) override {
        statusText = text;
        statusTexts.push_back(text);
    }
    void SetProgressRange(int max) override {
        progressMax = max;
        progressMaxSeen = std::max(progressMaxSeen, max);
    }
    void SetProgressPosition(int position) override { progressPosition = position; }
    void BlocksProgrammed(int done, int count) override {
        blocksProgrammed.emplace_back(done, count);
    }
    void ShowError(const std::string& text, const std::string& caption) override {
        errors.emplace_back(text, caption);
    }
    // Whole ticks since construction, rounded down: with 20 ms ticks, 50 ms give 2. The steady
    // clock never runs backwards, and tickMs_ must not be 0 because it divides.
    long Ticks() override {
        return static_cast<long>((std::chrono::steady_clock::now() - start_) /
                                 std::chrono::milliseconds(tickMs_));
    }
    void ServeMessages() override {}
    void StateKnown(const DownloadOutcome& outcome) override { states.push_back(outcome); }
    void DownloadEnded(bool success) override {
        ++ended;
        succeeded = success;
    }

private:
    int tickMs_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};
