#include "flasher/HeadlessDownload.h"

#include "flasher/FlashDownload.h"
#include "flasher/ProgramFileCheck.h"

#include <exception>
#include <ostream>

namespace flasher {

HeadlessDownload::HeadlessDownload(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

int HeadlessDownload::Run(const std::string& path, int cpuCode, const std::string& portName) {
    // A file that cannot be programmed is refused before the port is opened: the download
    // erases the flash before it programs.
    ProgramLines lines;
    try {
        lines = ProgramFileCheck::Load(path);
    } catch (const std::exception& error) {
        err_ << error.what() << std::endl;
        return 1;
    }
    SerialSettings settings;
    settings.portName = portName;
    int sectors = 16;
    FlashDownload download(*this);
    return download.Run(lines, cpuCode, settings, sectors) ? 0 : 1;
}

void HeadlessDownload::AddProgressLine(const std::string& line) {
    out_ << line << std::endl;
}

void HeadlessDownload::AddStatLine(const std::string& line) {
    out_ << line << std::endl;
}

void HeadlessDownload::SetStatusText(const std::string& text) {
    // Only the final word; the rest is for a window's status bar.
    if (text == FlashDownload::SuccessText)
        out_ << text << std::endl;
}

void HeadlessDownload::ShowError(const std::string& text, const std::string&) {
    err_ << text << std::endl;
}

long HeadlessDownload::Ticks() {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start_)
            .count());
}

} // namespace flasher
