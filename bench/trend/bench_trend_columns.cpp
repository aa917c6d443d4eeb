// The recordings viewer on a recording of many columns: the time to read the file and show it
// drawn, the time of TrendChart::SetSeries alone for all its columns, and the peak resident
// memory. Each column count runs in a process of its own, so that their memories stay apart.
//
//   bench_trend_columns [COLUMNS...]     (default: 250 500 1000 2000)

#include "bench/startup/StartupProbe.h"
#include "console/display/RecordingViewer.h"
#include "console/display/TrendChart.h"
#include "platform/ui/Application.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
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

constexpr int kRows = 500;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// A .med (its period is fixed) of `columns` columns.
void WriteRecording(const std::string& path, int columns) {
    std::ofstream out(path, std::ios::binary);
    for (int c = 0; c < columns; ++c)
        out << "Q" << c << " [u]\t";
    out << "\r\n";
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < columns; ++c)
            out << (c > 0 ? "\t" : "") << (r * 7 + c) % 100 << ".5";
        out << "\r\n";
    }
}

int Run(int columns) {
    std::string pattern = (fs::temp_directory_path() / "dravina-columns-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return 1;
    const fs::path folder = pattern;
    const std::string file = (folder / "_Data01012027120000.med").string();
    WriteRecording(file, columns);

    int argc = 1;
    char name[] = "bench_trend_columns";
    char* argv[] = {name, nullptr};
    Application app(argc, argv);
    MessageList messages;
    const auto start = Clock::now();
    TRecordingViewer* viewer = TRecordingViewer::Open(nullptr, messages, file);
    if (!viewer)
        return 1;
    bool painted = false;
    viewer->Chart()->painted = [&] { painted = true; };
    while (!painted)
        QApplication::processEvents();
    const double openMs = Ms(Clock::now() - start);

    // SetSeries once more on the shown chart: what every change of the plotted columns costs.
    std::vector<TrendChart::Series> series;
    for (int c = 0; c < columns; ++c) {
        TrendChart::Series one;
        one.name = "Q" + std::to_string(c);
        one.unit = "u";
        one.low = 0;
        one.high = 100;
        series.push_back(one);
    }
    const auto before = Clock::now();
    viewer->Chart()->SetSeries(series);
    const double setMs = Ms(Clock::now() - before);
    std::printf("%5d columns: open and first drawing %8.0f ms, SetSeries again %8.0f ms, "
                "peak RSS %7.1f MB\n",
                columns, openMs, setMs, probe::PeakKb() / 1024.0);
    std::fflush(stdout);
    delete viewer;
    fs::remove_all(folder);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::atoi(argv[i]));
    if (counts.empty())
        counts = {250, 500, 1000, 2000};
    for (int columns : counts) {
        std::fflush(stdout);
        const pid_t child = ::fork();
        if (child == 0)
            std::_Exit(Run(columns));
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            std::printf("%5d columns: failed\n", columns);
    }
    return 0;
}
