// A full 128 KiB image through the download against ecusim's flash mode: wall time against
// the wire time of the bytes the protocol must move, paced and unpaced, and the cost per block;
// then, paced, the full image and the sample program behind a USB adapter's latency timer.
#include "flasher/DataStream.h"
#include "flasher/FlashDownload.h"
#include "flasher/ProgramFile.h"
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

// Takes the start and end of programming from the progress lines that FlashDownload reports, and
// keeps the last error text for RunOnce. The remaining callbacks do nothing, so showing progress
// adds next to nothing to the measured time.
class TimingObserver : public DownloadObserver {
public:
    void AddProgressLine(const std::string& line) override {
        // The stamps depend on these exact texts; if the download words its lines differently,
        // they keep their default value.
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
    // Whole seconds since this observer was constructed, not since the download began.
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

// Builds 0x20000 / 32 = 4096 data records in rising address order. The fixed seed makes the image
// the same in each run, so timings can be compared.
std::vector<std::string> FullImage() {
    std::mt19937 random(42);
    std::vector<std::string> lines;
    char hex[8];
    for (unsigned address = 0; address < 0x20000; address += 32) {
        // The first byte is the record's length: 32 data bytes, 3 address bytes and the checksum,
        // 36 in all, written as 24 in hex.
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
        // The checksum is the complement of the sum's low byte. The closing record below shows it:
        // 04 + 00 + 00 + 00 = 04, whose complement is FB.
        std::snprintf(hex, sizeof hex, "%02X", ~sum & 0xFF);
        lines.push_back(line + hex);
    }
    lines.push_back("S804000000FB");
    return lines;
}

// Times are in seconds. `blocks` is the simulator's count of blocks written, not the sender's.
struct Result {
    double wall = 0;
    double programming = 0;
    bool ok = false;
    int blocks = 0;
};

// Each run gets its own simulator and observer, so no count or time stamp carries over from the
// run before.
Result RunOnce(const std::vector<std::string>& lines, bool paced, const std::string& flashOut,
               int adapterLatencyMs = 0) {
    FlashOptions options;
    options.cpuCode = CpuH8S2345;
    options.flashOut = flashOut;
    options.baudPace = paced;
    options.adapterLatencyMs = adapterLatencyMs;
    FlashSim sim(options);
    // The simulator is started before its port path is asked for and handed to the download.
    sim.Start();
    SerialSettings settings;
    settings.portName = sim.SlavePath();
    int sectors = 0;
    TimingObserver observer;
    FlashDownload download(observer);
    const auto start = Clock::now();
    Result result;
    result.ok = download.Run(lines, CpuH8S2345, settings, sectors);
    result.wall = std::chrono::duration<double>(Clock::now() - start).count();
    result.programming =
        std::chrono::duration<double>(observer.programmingEnd - observer.programmingStart).count();
    if (!result.ok)
        std::fprintf(stderr, "download failed: %s\n", observer.error.c_str());
    result.blocks = sim.Ecu().BlocksWritten();
    return result;
}

// The blocks the download sends: those not blank.
int BlocksToSend(const std::vector<std::string>& lines) {
    // Parses the lines and lays them out as an image to find the number of blocks that the
    // simulator should report for this program.
    const auto records = ParseDataRecords(lines);
    DataStream image;
    image.Build(records.data(), static_cast<int>(records.size()), 0);
    int blocks = 0;
    for (int b = 0; b < image.BlockCount(); ++b)
        blocks += image.IsBlockBlank(b) ? 0 : 1;
    return blocks;
}

// The bytes the protocol must move for `blocks` blocks, both directions at 10 bits a byte:
// the boot mode's at 9600 baud, the kernel's at 38400.
struct Wire {
    long bootBytes;
    long kernelBytes;
    double seconds;
};

// Only bits on the wire are counted, with no waiting or processing, so this is the floor that
// measured times are divided by. For 4096 blocks the per-block part is 41 * 4096 = 167,936 bytes,
// or 43.73 s at 38400 baud.
Wire WireFor(int blocks) {
    const int kernel = BuildKernelImage(CpuH8S2345).ImageLength();
    const int sectors = KernelSectorCount(CpuH8S2345);
    Wire wire{};
    wire.bootBytes = 2 + 2 + 2 * 2 + 2L * kernel;
    wire.kernelBytes = 2 + 3L * sectors + 2 + 41L * blocks + 3;
    wire.seconds = wire.bootBytes * 10.0 / 9600 + wire.kernelBytes * 10.0 / 38400;
    return wire;
}

} // namespace

// bench_flash [FLASH-FILE [SAMPLE.kpg]]
int main(int argc, char** argv) {
    const std::string flashOut = argc > 1 ? argv[1] : "/tmp/bench_flash.bin";
    const std::string samplePath = argc > 2 ? argv[2] : DRAVINA_SAMPLE_KPG;
    const auto lines = FullImage();
    const int kernelBytes = BuildKernelImage(CpuH8S2345).ImageLength();
    // Must match FullImage, which fills 128 KiB in blocks of 32 bytes with none blank.
    const int blocks = 4096;
    const Wire full = WireFor(blocks);
    // 410 bits at 38400 baud, about 10.68 ms, for comparison with the measured time per block.
    const double blockWire = 41 * 10.0 / 38400;

    std::printf("image: 128 KiB, %d blocks, none blank; kernel H8S2345, %d bytes\n", blocks,
                kernelBytes);
    std::printf("bytes on the wire: %ld at 9600 baud, %ld at 38400 baud; wire time %.3f s\n",
                full.bootBytes, full.kernelBytes, full.seconds);

    bool allOk = true;
    // A run passes only if the download reports success and the simulator wrote the expected
    // number of blocks. A failure is also remembered in allOk, so each result has to go through
    // here to count towards the exit status.
    const auto check = [&](const Result& r, int expected) {
        const bool ok = r.ok && r.blocks == expected;
        allOk = allOk && ok;
        return ok ? "ok" : "FAILED";
    };
    const Result unpaced = RunOnce(lines, false, flashOut);
    std::printf("unpaced: %s, wall %.3f s, programming %.3f s, %.1f us per block\n",
                check(unpaced, blocks), unpaced.wall, unpaced.programming,
                unpaced.programming / blocks * 1e6);

    const Result paced = RunOnce(lines, true, flashOut);
    std::printf("paced:   %s, wall %.3f s, programming %.3f s, %.3f ms per block (wire %.3f ms)\n",
                check(paced, blocks), paced.wall, paced.programming,
                paced.programming / blocks * 1e3, blockWire * 1e3);
    // The ratio is printed for the reader; missing the goal does not change the exit status.
    std::printf("paced wall / wire time: %.4f (goal <= 1.05)\n", paced.wall / full.seconds);

    // Behind an FTDI-type adapter's latency timer, paced like the wire.
    const auto sample = ReadProgramLines(samplePath);
    const int sampleBlocks = BlocksToSend(sample);
    const Wire sampleWire = WireFor(sampleBlocks);
    std::printf("sample: %s, %d blocks, wire time %.3f s\n", samplePath.c_str(), sampleBlocks,
                sampleWire.seconds);
    std::printf("adapter latency | full image wall / wire | sample wall / wire\n");
    // Zero latency gives the baseline for the other two rows.
    for (const int latency : {0, 1, 16}) {
        const Result image = RunOnce(lines, true, flashOut, latency);
        const Result small = RunOnce(sample, true, flashOut, latency);
        std::printf("%2d ms: %s %.3f s / %.3f s = %.3f | %s %.3f s / %.3f s = %.3f\n", latency,
                    check(image, blocks), image.wall, full.seconds, image.wall / full.seconds,
                    check(small, sampleBlocks), small.wall, sampleWire.seconds,
                    small.wall / sampleWire.seconds);
        std::fflush(stdout);
    }
    // Depends on the downloads being complete and correct in number, not on how long they took.
    return allOk ? 0 : 1;
}
