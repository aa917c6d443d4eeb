// The Trend page at the wire's rate: ecusim (a process of its own) streams the sample device's
// twelve quantities as fast as 115200 baud carries them; the console's main window runs here,
// its Trend page shown with all twelve plotted over 300 s. Measured: the CPU of this whole
// process from /proc over 30 s, and how long a frame waits until a paint of the chart shows it.
//
//   bench_trend_live [SECONDS] [--full] [--span S]
// SECONDS: the measured time (default 30). Without --full the ring is first filled with 300 s of
// frames (stamped in the past), so the plot holds its full span from the start; with --full the
// console streams 300 s before the measurement begins. --span S plots S seconds instead of 300,
// with the ring not filled first (to look at the page).

#include "console/display/TrendChart.h"
#include "console/display/TrendPage.h"
#include "console/shell/CMainForm.h"
#include "console/shell/ConsoleSettings.h"
#include "platform/serial/PortNames.h"
#include "platform/ui/Application.h"

#include <QElapsedTimer>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace console;
using namespace platform;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

const std::string kDevice = "CNS_DEMO0001$01.DCN";

double ProcessCpuSeconds() {
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long ticks[2] = {0, 0};
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i == 14 || i == 15)
            ticks[i - 14] = std::stol(field);
    return static_cast<double>(ticks[0] + ticks[1]) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double Percentile(std::vector<double> values, double p) {
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

} // namespace

int main(int argc, char** argv) {
    double measured = 30;
    bool full = false;
    double span = 300;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--full")
            full = true;
        else if (std::string(argv[i]) == "--span" && i + 1 < argc)
            span = std::atof(argv[++i]);
        else
            measured = std::atof(argv[i]);
    }

    std::string pattern = (fs::temp_directory_path() / "dravina-trend-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return 1;
    const fs::path folder = pattern;
    for (const char* file : {"English.dvl", "CNS_DEMO0001$01.DCN"})
        fs::copy_file(fs::path(DRAVINA_DATA_DIR) / file, folder / file);
    {
        ConsoleSettings settings;
        settings.Open(folder.string());
        SettingsFields fields;
        settings.ReadSettings(fields);
        fields.ConsoleDeviceFile = (folder / kDevice).string();
        fields.MessagesFile = (folder / "English.dvl").string();
        fields.SerialSettings.portName = "COM1";
        fields.SerialSettings.baudRate = 115200;
        settings.WriteSettings(fields, nullptr);
    }
    const std::string link = (folder / "ecu").string();
    // ecusim serves until its standard input closes: a pipe that stays open until the end.
    int feed[2];
    if (::pipe(feed) != 0)
        return 1;
    const pid_t sim = ::fork();
    if (sim == 0) {
        ::dup2(feed[0], 0);
        ::close(feed[1]);
        // Its "ready" line is not ours to print.
        if (std::FILE* quiet = std::freopen("/dev/null", "w", stdout); !quiet)
            std::_Exit(126);
        ::execl(ECUSIM_PATH, "ecusim", "console", "--device", (folder / kDevice).c_str(), "--link",
                link.c_str(), "--frame-interval", "4", static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    for (int i = 0; i < 100 && !fs::exists(link); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));

    if (::chdir(folder.c_str()) != 0)
        return 1;
    PortNames::Map("COM1", link);
    Application app(argc, argv);
    Application::SetTitle("Tollmar");
    InitFormatsFromSystemLocale();
    int status = 0;
    {
        TMainForm window;
        window.show();
        auto* pages = window.findChild<QTabWidget*>("PageControl");
        TTrendPage* trend = window.TrendPage();
        if (!std::getenv("BENCH_CONSOLE_PAGE"))
            pages->setCurrentWidget(trend);
        trend->SetSpan(span);
        std::vector<int> all;
        for (int i = 0; i < 12; ++i)
            all.push_back(i);
        trend->SetChosen(all);

        std::vector<double> waits;
        double previousDrawn = NAN;
        bool measuring = false;
        trend->Chart()->painted = [&] {
            const TrendBuffer* buffer = trend->Buffer();
            const double drawn = trend->DrawnLatest();
            if (!measuring || !buffer || std::isnan(drawn) || drawn == previousDrawn)
                return;
            // The oldest frame this paint shows for the first time waited the longest.
            const double now = trend->Seconds(Clock::now());
            std::size_t i = buffer->Size();
            while (i > 0 && buffer->Time(i - 1) > previousDrawn)
                --i;
            if (i < buffer->Size() && !std::isnan(previousDrawn))
                waits.push_back((now - buffer->Time(i)) * 1000);
            previousDrawn = drawn;
        };

        std::size_t framesAtStart = 0;
        double cpuAtStart = 0;
        Clock::time_point wallAtStart;
        QTimer::singleShot(0, [&] {
            window.AvviaConsoleClick();
            if (!full && span == 300) {
                // 300 s of frames before now, as if the console had streamed them.
                const auto now = Clock::now();
                for (int k = 300 * 240; k > 0; --k)
                    trend->Accept(now - std::chrono::microseconds(k * 4167LL));
            }
            const int warmUp = full ? 300000 : 3000;
            QTimer::singleShot(warmUp, [&] {
                measuring = true;
                framesAtStart = trend->Buffer()->Size();
                cpuAtStart = ProcessCpuSeconds();
                wallAtStart = Clock::now();
                QTimer::singleShot(static_cast<int>(measured * 1000), [&] {
                    const double cpu = ProcessCpuSeconds() - cpuAtStart;
                    const double wall =
                        std::chrono::duration<double>(Clock::now() - wallAtStart).count();
                    const TrendBuffer* buffer = trend->Buffer();
                    // Frames that came during the measurement: the newest ones of the ring.
                    const double from = buffer->Latest() - wall;
                    std::size_t frames = 0;
                    for (std::size_t i = buffer->Size(); i > 0 && buffer->Time(i - 1) > from; --i)
                        ++frames;
                    std::printf("frames/s during the measurement: %.1f (ring holds %zu frames, "
                                "%.1f s)\n",
                                static_cast<double>(frames) / wall, buffer->Size(),
                                buffer->Latest() - buffer->Time(0));
                    std::printf("process CPU over %.1f s: %.2f s = %.1f %% of one core\n", wall,
                                cpu, 100 * cpu / wall);
                    std::printf("frame to paint: median %.1f ms, 99th percentile %.1f ms, max "
                                "%.1f ms (%zu paints)\n",
                                Percentile(waits, 0.5), Percentile(waits, 0.99),
                                waits.empty() ? NAN : *std::max_element(waits.begin(), waits.end()),
                                waits.size());
                    (void)framesAtStart;
                    std::fflush(stdout);
                    window.FermaConsoleClick();
                    status = frames == 0 ? 1 : 0;
                    app.quit();
                });
            });
        });
        app.exec();
    }
    ::close(feed[1]);
    ::kill(sim, SIGTERM);
    ::waitpid(sim, nullptr, 0);
    fs::remove_all(folder);
    return status;
}
