// The flash mode's adapter latency: bytes to the programmer wait like a USB adapter's latency
// timer holds them, so that the echoed bytes of the boot transfer each wait for it.
#include "flasher/FlashProtocol.h"
#include "flasher/kernels/Kernels.h"
#include "platform/serial/SerialPort.h"
#include "tests/support/TempFolder.h"
#include "tools/ecusim/FlashSim.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace ecusim;
using namespace flasher;
using namespace platform;

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

struct Line {
    explicit Line(int latencyMs) {
        FlashOptions options;
        options.flashOut = folder / "flash.bin";
        options.adapterLatencyMs = latencyMs;
        sim = std::make_unique<FlashSim>(options);
        sim->Start();
        ok = port.Open(sim->SlavePath()) && port.SetTimeouts({0, 0, 2000, 0, 1000});
    }
    void Write(const std::string& bytes) {
        std::size_t done = 0;
        ASSERT_TRUE(port.Write(bytes.data(), bytes.size(), done));
        ASSERT_EQ(done, bytes.size());
    }
    std::string Read(std::size_t count) {
        std::string bytes(count, '\0');
        std::size_t done = 0;
        EXPECT_TRUE(port.Read(bytes.data(), count, done));
        bytes.resize(done);
        return bytes;
    }
    // Writes a byte and waits for what comes back; how long that took.
    Clock::duration RoundTrip(char byte, char expected) {
        const auto start = Clock::now();
        Write(std::string(1, byte));
        EXPECT_EQ(Read(1), std::string(1, expected));
        return Clock::now() - start;
    }
    // Bit-rate matching and the kernel's length, each byte answered on its own.
    Clock::duration IntoTheKernelTransfer() {
        const int length = BuildKernelImage(CpuH8S2345).ImageLength();
        Clock::duration longest{};
        for (const auto& [sent, answer] :
             {std::pair{FlashProtocol::kSync, FlashProtocol::kSync},
              {FlashProtocol::kSyncConfirm, FlashProtocol::kSyncConfirmed},
              {static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length >> 8)},
              {static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length)}})
            longest =
                std::max(longest, RoundTrip(static_cast<char>(sent), static_cast<char>(answer)));
        return longest;
    }

    TempFolder folder;
    std::unique_ptr<FlashSim> sim;
    SerialPort port;
    bool ok = false;
};

// A kernel transfer of 40 echoed bytes, one at a time as the programmer sends them.
TEST(AdapterLatency, EveryEchoedByteWaitsForTheTimer) {
    Clock::duration total[2]{};
    const int latencies[] = {0, 16};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(latencies[i]);
        Line line(latencies[i]);
        ASSERT_TRUE(line.ok);
        line.IntoTheKernelTransfer();
        const auto start = Clock::now();
        for (int b = 0; b < 40; ++b) {
            const auto trip = line.RoundTrip(static_cast<char>(b), static_cast<char>(b));
            if (latencies[i] > 0) {
                EXPECT_GE(trip, milliseconds(latencies[i])) << "byte " << b;
            }
        }
        total[i] = Clock::now() - start;
    }
    EXPECT_GE(total[1], 40 * milliseconds(16));
    EXPECT_LT(total[0], total[1] / 4);
}

// 62 bytes waiting make a packet that goes at once; the rest waits for the timer.
TEST(AdapterLatency, AFullPacketGoesOutAtOnce) {
    constexpr int kLatency = 150;
    Line line(kLatency);
    ASSERT_TRUE(line.ok);
    EXPECT_GE(line.IntoTheKernelTransfer(), milliseconds(kLatency));
    std::string bytes;
    for (int i = 0; i < 100; ++i)
        bytes += static_cast<char>(i);
    const auto start = Clock::now();
    line.Write(bytes);
    EXPECT_EQ(line.Read(62), bytes.substr(0, 62));
    EXPECT_LT(Clock::now() - start, milliseconds(kLatency));
    EXPECT_EQ(line.Read(38), bytes.substr(62));
    EXPECT_GE(Clock::now() - start, milliseconds(kLatency));
}

} // namespace
