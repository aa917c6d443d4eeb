// The recordings viewer on a recording of some hours at 50 frames/s with 12 columns (a .tut as
// the data logger writes it, ',' as decimal separator): the time to read the file and show it
// drawn, the time of a zoom or pan redraw, and the peak resident memory; beside them, as the
// reference of the same run, the time `wc -l` takes to read the same file.
//
//   bench_trend_viewer [--hours H] [FILE]
// A recording of H hours (1 unless told) is written first (by a child process, so that its
// memory does not count): into a temporary folder without FILE, into FILE when there is none.

#include "bench/startup/StartupProbe.h"
#include "console/display/RecordingViewer.h"
#include "console/display/TrendChart.h"
#include "platform/Convert.h"
#include "platform/FormatSettings.h"
#include "platform/ui/Application.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace console;
using namespace platform;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kColumns = 12;

void WriteRecording(const std::string& path, long kRows) {
    Formats().decimalSeparator = ',';
    std::ofstream out(path, std::ios::binary);
    std::string line;
    for (int c = 0; c < kColumns; ++c)
        line += "Quantity " + std::to_string(c + 1) + " [u" + std::to_string(c) + "]\t";
    out << line << "\r\n";
    for (long r = 0; r < kRows; ++r) {
        line.clear();
        for (int c = 0; c < kColumns; ++c) {
            if (c > 0)
                line += '\t';
            const double t = static_cast<double>(r) / 50.0;
            AppendFixed(line, 100 * (c + 1) * std::sin(t / (5 + c)) + 3 * std::sin(t * 7), 10, 2);
        }
        out << line << "\r\n";
    }
    // The data logger's index: the frames and the microseconds from the first to the last.
    std::ofstream(path.substr(0, path.size() - 4) + ".idx", std::ios::binary)
        << "frames\t" << kRows << "\r\nspan_us\t" << (kRows - 1) * 20000LL << "\r\n";
}

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Milliseconds `wc -l` takes to read the file: what reading it costs on this machine now.
double WcMs(const std::string& file) {
    const auto start = Clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::execlp("wc", "wc", "-l", file.c_str(), static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return Ms(Clock::now() - start);
}

} // namespace

int main(int argc, char** argv) {
    double hours = 1;
    std::string file;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--hours" && i + 1 < argc)
            hours = std::atof(argv[++i]);
        else
            file = arg;
    }
    const long rows = std::lround(hours * 3600 * 50);
    fs::path folder;
    if (file.empty()) {
        std::string pattern = (fs::temp_directory_path() / "dravina-viewer-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            return 1;
        folder = pattern;
        // Named as the data logger names a recording started that long ago.
        const std::time_t started = std::time(nullptr) - static_cast<std::time_t>(hours * 3600);
        std::tm local{};
        localtime_r(&started, &local);
        char stem[32];
        std::strftime(stem, sizeof stem, "_Data%d%m%Y%H%M%S.tut", &local);
        file = (folder / stem).string();
    }
    if (!fs::exists(file)) {
        const pid_t child = ::fork();
        if (child == 0) {
            WriteRecording(file, rows);
            std::_Exit(0);
        }
        ::waitpid(child, nullptr, 0);
    }
    std::printf("recording: %s, %.1f MB\n", file.c_str(),
                static_cast<double>(fs::file_size(file)) / 1e6);
    // Read once before, so that both the reference and the viewer find it in the page cache.
    WcMs(file);
    double wcMs = WcMs(file);
    for (int k = 0; k < 2; ++k)
        wcMs = std::min(wcMs, WcMs(file));
    std::printf("reference, wc -l of the file: %.0f ms\n", wcMs);

    int qtArgc = 1;
    char name[] = "bench_trend_viewer";
    char* qtArgv[] = {name, nullptr};
    Application app(qtArgc, qtArgv);
    const long peakBefore = probe::PeakKb();
    MessageList messages;

    const auto start = Clock::now();
    TRecordingViewer* viewer = TRecordingViewer::Open(nullptr, messages, file);
    if (!viewer)
        return 1;
    std::printf("frame period from the index: %.3f ms\n",
                viewer->Data().Period().value_or(0) * 1000);
    bool painted = false;
    viewer->Chart()->painted = [&] { painted = true; };
    while (!painted)
        QApplication::processEvents();
    const double openMs = Ms(Clock::now() - start);
    std::printf("open, read and first drawing: %.0f ms (%d columns x %zu lines), %.2f x wc -l\n",
                openMs, viewer->Data().Columns(), viewer->Data().Rows(), openMs / wcMs);

    // Zooms and pans as the wheel and a drag make them: the redraw of the series and a paint.
    std::vector<double> redraws;
    const double hour = viewer->Data().Time(viewer->Data().Rows() - 1);
    double t0 = 0;
    double t1 = hour;
    for (int step = 0; step < 60; ++step) {
        if (step < 20) {
            const double about = t0 + (t1 - t0) * 0.37;
            t0 = about - (about - t0) * 0.8;
            t1 = about + (t1 - about) * 0.8;
        } else if (step < 40) {
            const double shift = (t1 - t0) * 0.1;
            t0 += shift;
            t1 += shift;
        } else {
            const double about = t0 + (t1 - t0) * 0.5;
            t0 = about - (about - t0) * 1.6;
            t1 = about + (t1 - about) * 1.6;
        }
        const auto before = Clock::now();
        viewer->SetTimeRange(t0, t1);
        viewer->Chart()->replot(QCustomPlot::rpImmediateRefresh);
        redraws.push_back(Ms(Clock::now() - before));
    }
    if (std::getenv("BENCH_STEPS"))
        for (double ms : redraws)
            std::printf("%.1f ", ms);
    std::sort(redraws.begin(), redraws.end());
    std::printf("zoom/pan redraw and paint: median %.1f ms, max %.1f ms (%zu steps); "
                "max %.3f x wc -l\n",
                redraws[redraws.size() / 2], redraws.back(), redraws.size(), redraws.back() / wcMs);
    std::printf("peak resident memory: %.1f MB (%.1f MB before the viewer opened)\n",
                probe::PeakKb() / 1024.0, peakBefore / 1024.0);
    delete viewer;
    if (!folder.empty())
        fs::remove_all(folder);
    return 0;
}
