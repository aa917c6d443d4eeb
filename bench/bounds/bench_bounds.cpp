// Loads the Trend page's Trend.lst of a folder once, as the page does when a device opens, and
// prints how long that took and what came of it; the script around it measures the peak RSS.
//   bench_bounds FOLDER
#include "console/trend/TrendChoice.h"

#include <chrono>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_bounds FOLDER\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    std::string refusal;
    const auto names = console::TrendChoice(argv[1]).Load(&refusal);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.3f ms: %s\n", ms,
                names ? (std::to_string(names->size()) + " names").c_str() : refusal.c_str());
    return 0;
}
