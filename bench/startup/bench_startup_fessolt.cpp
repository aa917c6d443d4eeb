// Fessolt: time from exec to the first shown main window under the offscreen platform, and the
// peak memory of the program after downloading the sample program file.

#include "bench/startup/StartupProbe.h"
#include "flasher/CMainForm.h"
#include "platform/serial/PortNames.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "tools/ecusim/FlashOptions.h"
#include "tools/ecusim/FlashSim.h"

#include <QLabel>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

using namespace flasher;
using namespace ecusim;
using namespace platform;

namespace {

// The file dialog picks the sample program; every box is acknowledged.
class PickSample : public Dialogs {
public:
    explicit PickSample(std::string file) : file_(std::move(file)) {}
    using Dialogs::Message;
    Answer Message(const std::string&, const std::string&, Icon, Buttons,
                   std::optional<Answer>) override {
        return Answer::Ok;
    }
    std::optional<std::string> OpenFile(const std::string&, const std::string&,
                                        const std::string&) override {
        return file_;
    }
    std::optional<std::string> SaveFile(const std::string&, const std::string&,
                                        const std::string&) override {
        return std::nullopt;
    }
    std::optional<std::string> AskText(const std::string&, const std::string&,
                                       const std::string&) override {
        return std::nullopt;
    }

private:
    std::string file_;
};

// Runs in the child process and normally leaves through _Exit in the timer callback, not by
// returning from the event loop.
int Child(bool work, int fd, const std::string& line) {
    PortNames::Map("COM1", line);
    int argc = 1;
    char name[] = "fessolt";
    char* argv[] = {name, nullptr};
    Application app(argc, argv);
    Application::SetTitle("Fessolt");
    InitFormatsFromSystemLocale();
    // Declared before the window and so destroyed after it, since SetAppDialogs is given only a
    // pointer.
    PickSample dialogs(FLASHER_SAMPLE_KPG);
    SetAppDialogs(&dialogs);
    TMainForm window;
    window.show();
    QTimer::singleShot(0, [&] {
        probe::Report(fd, "shown " + std::to_string(probe::NowNs()));
        if (!work)
            std::_Exit(0);
        // The file is opened before the download is started, because the download needs a program
        // to send.
        window.ApriClick();
        window.DownLoadClick();
        const auto* status = window.findChild<QLabel*>("StatusText");
        // The label is read as soon as DownLoadClick returns, so success counts only if this text
        // stands there by then. A missing label or another wording gives 0.
        const int done = status && status->text().contains("Completato con successo");
        probe::Report(fd, "filled " + std::to_string(done));
        // The peak is a high-water mark of the whole process, so it covers start-up as well as the
        // download.
        probe::Report(fd, "peak " + std::to_string(probe::PeakKb()));
        std::_Exit(0);
    });
    return app.exec();
}

} // namespace

int main(int argc, char** argv) {
    // One argument fewer than in Dravina's benchmark: only the simulator's path follows the
    // descriptor, as no folder is needed.
    if (argc == 5 && std::string(argv[1]) == "--child")
        return Child(std::string(argv[2]) == "work", std::atoi(argv[3]), argv[4]);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 10;

    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "fessolt-startup-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return 1;
    const fs::path folder = pattern;
    FlashOptions options;
    // The simulator's output lies in the temporary folder, so remove_all at the end takes it away
    // too.
    options.flashOut = (folder / "flash.bin").string();
    FlashSim ecu(options);
    ecu.Start();

    const std::string self = fs::canonical("/proc/self/exe").string();
    std::vector<double> shown;
    // These children get the simulator's path but stop after the window is shown, so they start no
    // download.
    for (int i = 0; i < runs; ++i)
        shown.push_back(probe::RunChild(self, false, {ecu.SlavePath()}).shownMs);
    // The filled count is 1 or 0 here and is printed as the success flag, which tells whether the
    // memory figure stands for a complete download.
    const probe::Run download = probe::RunChild(self, true, {ecu.SlavePath()});
    std::printf("fessolt: start-up to the shown main window %.1f ms (median of %d, %.1f-%.1f)\n",
                probe::Median(shown), runs, *std::min_element(shown.begin(), shown.end()),
                *std::max_element(shown.begin(), shown.end()));
    std::printf("fessolt: peak resident memory after downloading the sample program %ld kB "
                "(download succeeded: %d)\n",
                download.peakKb, download.filled);
    // Needed because mkdtemp makes a new folder on every run.
    fs::remove_all(folder);
    return 0;
}
