// Dravina: time from exec to the first shown main window under the offscreen platform, and the
// peak memory of the program after streaming the sample device for five seconds.

#include "bench/startup/StartupProbe.h"
#include "console/shell/CMainForm.h"
#include "console/shell/ConsoleSettings.h"
#include "platform/serial/PortNames.h"
#include "platform/ui/Application.h"
#include "tools/ecusim/ConsoleOptions.h"
#include "tools/ecusim/ConsoleSim.h"
#include "tools/ecusim/DeviceStreamLayout.h"

#include <QLineEdit>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

using namespace console;
using namespace ecusim;
using namespace platform;

namespace {

// Measures Dravina by running this same binary again as a child. The parent prepares a temporary
// folder with the language file, the device file and matching settings, and starts one console
// simulator that serves all runs. Several children only show the window and report the time; one
// last child also streams and reports its memory and filled boxes. The device file named here
// feeds both the settings and the simulator's layout, so the two sides agree on the packet.
const std::string kDevice = "CNS_DEMO0001$01.DCN";

int Child(bool work, int fd, const std::string& folder, const std::string& line) {
    // When this fails the child ends without a "shown" line, and the parent records -1 ms for the
    // run.
    if (::chdir(folder.c_str()) != 0)
        return 1;
    // The settings written by main name COM1, so this mapping is what leads the window to the
    // simulator's terminal.
    PortNames::Map("COM1", line);
    int argc = 1;
    char name[] = "dravina";
    char* argv[] = {name, nullptr};
    Application app(argc, argv);
    Application::SetTitle("Tollmar");
    InitFormatsFromSystemLocale();
    TMainForm window;
    window.show();
    // A zero timer fires only once the event loop runs and has served the events already queued by
    // show().
    QTimer::singleShot(0, [&] {
        probe::Report(fd, "shown " + std::to_string(probe::NowNs()));
        // _Exit skips the destructors, so closing the window costs nothing here. The report is not
        // lost, since it goes out through an unbuffered write.
        if (!work)
            std::_Exit(0);
        window.AvviaConsoleClick();
        // Set after the click has returned, so the five seconds start there. The references it
        // captures stay valid because app.exec() is still running in Child.
        QTimer::singleShot(5000, [&] {
            // Only a console that really streamed counts: its value boxes hold values.
            int filled = 0;
            for (const QLineEdit* box : window.findChildren<QLineEdit*>())
                filled += box->isReadOnly() && !box->text().isEmpty();
            probe::Report(fd, "filled " + std::to_string(filled));
            probe::Report(fd, "peak " + std::to_string(probe::PeakKb()));
            std::_Exit(0);
        });
    });
    return app.exec();
}

} // namespace

int main(int argc, char** argv) {
    // Six arguments are the program name, --child, work or show, the pipe's descriptor, the folder
    // and the simulator's path.
    if (argc == 6 && std::string(argv[1]) == "--child")
        return Child(std::string(argv[2]) == "work", std::atoi(argv[3]), argv[4], argv[5]);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 10;

    namespace fs = std::filesystem;
    // mkdtemp replaces the X characters inside this string, so it must be writable and is read as
    // the folder name only afterwards.
    std::string pattern = (fs::temp_directory_path() / "dravina-startup-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return 1;
    const fs::path folder = pattern;
    for (const char* file : {"English.dvl", "CNS_DEMO0001$01.DCN"})
        fs::copy_file(fs::path(DRAVINA_DATA_DIR) / file, folder / file);
    {
        ConsoleSettings settings;
        settings.Open(folder.string());
        SettingsFields fields;
        // Reading first fills the fields that are not set below, so they are written back as they
        // were read.
        settings.ReadSettings(fields);
        fields.ConsoleDeviceFile = (folder / kDevice).string();
        fields.MessagesFile = (folder / "English.dvl").string();
        fields.SerialSettings.portName = "COM1";
        settings.WriteSettings(fields, nullptr);
    }
    ConsoleOptions options;
    options.consoleCode = "DEMO0001";
    ConsoleSim ecu(options, DeviceStreamLayout::Read((folder / kDevice).string()));
    ecu.Start();

    // An absolute path, so starting the child does not depend on how this binary was called.
    const std::string self = fs::canonical("/proc/self/exe").string();
    std::vector<double> shown;
    for (int i = 0; i < runs; ++i)
        shown.push_back(probe::RunChild(self, false, {folder.string(), ecu.SlavePath()}).shownMs);
    // Streaming gets a run of its own, so its work does not enter the start-up times.
    const probe::Run streaming = probe::RunChild(self, true, {folder.string(), ecu.SlavePath()});
    std::printf("dravina: start-up to the shown main window %.1f ms (median of %d, %.1f-%.1f)\n",
                probe::Median(shown), runs, *std::min_element(shown.begin(), shown.end()),
                *std::max_element(shown.begin(), shown.end()));
    std::printf("dravina: peak resident memory after 5 s of streaming %ld kB (%d value boxes "
                "showing values)\n",
                streaming.peakKb, streaming.filled);
    fs::remove_all(folder);
    return 0;
}
