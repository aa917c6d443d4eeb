// The trend buffer's memory at any frame rate: frames stamped as fast as the rate says, fed
// straight into a TrendBuffer of the Trend page's length, with every value moving. Printed at
// each checkpoint: the rows held, the bytes of their room and the process's peak RSS.
//
//   bench_trend_memory QUANTITIES RATE CHECKPOINT...
// RATE: frames a second of the stamped time; CHECKPOINT: seconds of stamped time, rising.

#include "console/trend/TrendBuffer.h"
#include "console/trend/TrendSpan.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <vector>

using namespace console;

namespace {

double PeakRssMb() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

template <class Buffer> double BufferMb(const Buffer& buffer) {
    if constexpr (requires { buffer.Bytes(); })
        return static_cast<double>(buffer.Bytes()) / (1024.0 * 1024.0);
    else
        return NAN;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "bench_trend_memory QUANTITIES RATE CHECKPOINT...\n");
        return 2;
    }
    const int quantities = std::atoi(argv[1]);
    const double rate = std::atof(argv[2]);
    const double startRss = PeakRssMb();
    TrendBuffer buffer(quantities, TrendSpan::kLongest + 1);
    std::vector<double> values(static_cast<std::size_t>(quantities));
    const auto start = std::chrono::steady_clock::now();
    long k = 0;
    std::printf("%d quantities at %.0f frames/s; peak RSS at start %.1f MB\n", quantities, rate,
                startRss);
    for (int c = 3; c < argc; ++c) {
        const double until = std::atof(argv[c]);
        for (; static_cast<double>(k) / rate < until; ++k) {
            const double t = static_cast<double>(k) / rate;
            for (int q = 0; q < quantities; ++q)
                values[static_cast<std::size_t>(q)] = std::sin(t * (q + 1)) * 100 + (k % 97);
            buffer.Add(t, values);
        }
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("after %.0f s (%ld frames, %.1f s wall): %zu rows held, buffer %.1f MB, "
                    "peak RSS %.1f MB\n",
                    until, k, wall, buffer.Size(), BufferMb(buffer), PeakRssMb());
        std::fflush(stdout);
    }
    return 0;
}
