// A full 128 KiB image through the download against ecusim's flash mode: wall time against
// the wire time of the bytes the protocol must move, paced and unpaced, and the cost per block.
#include "flasher/FlashDownload.h"
#include "flasher/kernels/Kernels.h"
#include "tools/ecusim/FlashSim.h"

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

using namespace flasher;
using namespace ecusim;
using namespace platform;

namespace {

using Clock = std::chrono::steady_clock;

// Takes two time points and the last error from the download's callbacks; the display calls do
// nothing, so they add next to nothing to the measured time.
class TimingObserver : public DownloadObserver {
public:
    void AddProgressLine(const std::string& line) override {
        // The texts are compared whole, so they must equal the lines the download sends. If
        // neither arrives, both time points keep their default and the programming time comes out
        // as 0.
        if (line == "Programming...")
            programmingStart = Clock::now();
        if (line == "DownLoading Programma terminato")
            programmingEnd = Clock::now();
    }
    void ClearProgressLines() override {}
    void AddStatLine(const std::string&) override {}
    void ClearStatLines() override {}
    void SetStatusText(const std::string&) override {}
    void SetProgressRange(int) override {}
    void SetProgressPosition(int) override {}
    void ShowError(const std::string& text, const std::string&) override { error = text; }
    // Whole seconds since this observer was constructed; 1.9 s count as 1.
    long Ticks() override {
        return static_cast<long>(
            std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count());
    }
    void ServeMessages() override {}
    void DownloadEnded(bool) override {}

    Clock::time_point start = Clock::now();
    Clock::time_point programmingStart, programmingEnd;
    std::string error;
};

std::vector<std::string> FullImage() {
    // The fixed seed gives the same image on every run, so results can be compared.
    std::mt19937 random(42);
    std::vector<std::string> lines;
    char hex[8];
    // 0x20000 / 32 = 4096 data lines, the block count that RunOnce and main expect.
    for (unsigned address = 0; address < 0x20000; address += 32) {
        // An S2 record opens with the count of bytes that follow it: three of address, 32 of data
        // and one checksum, 36 or 0x24. Address 0x12340 is written as 01 23 40.
        std::vector<unsigned> body = {32 + 4, (address >> 16) & 0xFF, (address >> 8) & 0xFF,
                                      address & 0xFF};
        for (int i = 0; i < 32; ++i)
            body.push_back(random() % 0xFF); // never 0xFF: no block is blank
        unsigned sum = 0;
        std::string line = "S2";
        for (unsigned b : body) {
            std::snprintf(hex, sizeof hex, "%02X", b);
            line += hex;
            sum += b;
        }
        // The checksum is the low byte of the inverted sum of count, address and data. The closing
        // record shows it: 04 + 00 + 00 + 00 = 04, inverted FB.
        std::snprintf(hex, sizeof hex, "%02X", ~sum & 0xFF);
        lines.push_back(line + hex);
    }
    lines.push_back("S804000000FB");
    return lines;
}

struct Result {
    double wall = 0;
    double programming = 0;
    bool ok = false;
    bool exact = false;
};

// Downloads the image once into a simulator of its own, so the unpaced and the paced run share no
// state but the output file name.
Result RunOnce(const std::vector<std::string>& lines, bool paced, const std::string& flashOut) {
    FlashOptions options;
    options.cpuCode = CpuH8S2345;
    options.flashOut = flashOut;
    options.baudPace = paced;
    FlashSim sim(options);
    sim.Start();
    SerialSettings settings;
    // Asked for after Start, and used as the serial port the download opens.
    settings.portName = sim.SlavePath();
    int sectors = 0;
    TimingObserver observer;
    FlashDownload download(observer);
    // Started after the simulator and the observer are ready, so their setup is not part of the
    // wall time.
    const auto start = Clock::now();
    Result result;
    result.ok = download.Run(lines, CpuH8S2345, settings, sectors);
    result.wall = std::chrono::duration<double>(Clock::now() - start).count();
    result.programming =
        std::chrono::duration<double>(observer.programmingEnd - observer.programmingStart).count();
    if (!result.ok)
        std::fprintf(stderr, "download failed: %s\n", observer.error.c_str());
    result.exact = sim.Ecu().BlocksWritten() == 4096;
    return result;
}

} // namespace

int main(int argc, char** argv) {
    const std::string flashOut = argc > 1 ? argv[1] : "/tmp/bench_flash.bin";
    const auto lines = FullImage();
    const int kernelBytes = BuildKernelImage(CpuH8S2345).ImageLength();
    const int sectors = KernelSectorCount(CpuH8S2345);
    const int blocks = 4096;
    // Both directions, in protocol order; 10 bits a byte.
    const long bootBytes = 2 + 2 + 2 * 2 + 2L * kernelBytes;
    // The blocks dominate: 41 bytes for each of 4096 make 167936.
    const long kernelPhaseBytes = 2 + 3L * sectors + 2 + 41L * blocks + 3;
    // At ten bits a byte the two speeds carry 960 and 3840 bytes a second, so each phase is
    // divided by its own rate before the sum.
    const double wire = bootBytes * 10.0 / 9600 + kernelPhaseBytes * 10.0 / 38400;
    // 410 bits at 38400 baud take about 10.68 ms, the floor for a paced block.
    const double blockWire = 41 * 10.0 / 38400;

    std::printf("image: 128 KiB, %d blocks, none blank; kernel H8S2345, %d bytes\n", blocks,
                kernelBytes);
    std::printf("bytes on the wire: %ld at 9600 baud, %ld at 38400 baud; wire time %.3f s\n",
                bootBytes, kernelPhaseBytes, wire);

    const Result unpaced = RunOnce(lines, false, flashOut);
    std::printf("unpaced: %s, wall %.3f s, programming %.3f s, %.1f us per block\n",
                unpaced.ok && unpaced.exact ? "ok" : "FAILED", unpaced.wall, unpaced.programming,
                unpaced.programming / blocks * 1e6);

    const Result paced = RunOnce(lines, true, flashOut);
    std::printf("paced:   %s, wall %.3f s, programming %.3f s, %.3f ms per block (wire %.3f ms)\n",
                paced.ok && paced.exact ? "ok" : "FAILED", paced.wall, paced.programming,
                paced.programming / blocks * 1e3, blockWire * 1e3);
    // This ratio is only printed; the exit status depends on both downloads succeeding and on
    // their block counts.
    std::printf("paced wall / wire time: %.4f (goal <= 1.05)\n", paced.wall / wire);
    return unpaced.ok && paced.ok && unpaced.exact && paced.exact ? 0 : 1;
}
