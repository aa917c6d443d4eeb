#pragma once

#include "flasher/DownloadObserver.h"

#include <chrono>
#include <iosfwd>
#include <string>

namespace flasher {

// A download's progress as text: progress and block report lines to `out` as they happen,
// error texts to `err`. Ticks are real seconds.
class HeadlessDownload : public DownloadObserver {
public:
    HeadlessDownload(std::ostream& out, std::ostream& err);

    // Reads and checks the file and downloads it; the process's exit status: 0 success, 1 error.
    int Run(const std::string& path, int cpuCode, const std::string& portName);

    void AddProgressLine(const std::string& line) override;
    void ClearProgressLines() override {}
    void AddStatLine(const std::string& line) override;
    void ClearStatLines() override {}
    void SetStatusText(const std::string& text) override;
    void SetProgressRange(int) override {}
    void SetProgressPosition(int) override {}
    void ShowError(const std::string& text, const std::string& caption) override;
    long Ticks() override;
    void ServeMessages() override {}
    // Nobody reads a status bar here.
    bool KeepsExitPause() const override { return false; }
    void DownloadEnded(bool) override {}

private:
    std::ostream& out_;
    std::ostream& err_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

} // namespace flasher
