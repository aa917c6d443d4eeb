// The whole download against a fuzzed ECU on a pty. The responder answers the engine's bytes
// from the input (echoing them, or with bytes of the input), sends bytes of the input when the
// engine waits without asking, and hangs up when the input runs out. The engine's time comes
// from a tick that advances on every look, so its waits are over in milliseconds. Every run
// ends with exactly one error box, or none and success; nothing escapes.
#include "flasher/FlashDownload.h"
#include "flasher/kernels/Kernels.h"
#include "tools/ecusim/PtyPair.h"

#include <atomic>
#include <cstdlib>
#include <poll.h>
#include <thread>
#include <unistd.h>

using namespace flasher;
using namespace ecusim;
using namespace platform;

namespace {

class FastObserver : public DownloadObserver {
public:
    void AddProgressLine(const std::string&) override {}
    void ClearProgressLines() override {}
    void AddStatLine(const std::string&) override {}
    void ClearStatLines() override {}
    void SetStatusText(const std::string&) override {}
    void SetProgressRange(int) override {}
    void SetProgressPosition(int) override {}
    void ShowError(const std::string&, const std::string&) override { ++errors; }
    long Ticks() override { return ++ticks; }
    void ServeMessages() override {}
    void DownloadEnded(bool success) override {
        ++ended;
        endedWell = success;
    }

    long ticks = 0;
    int errors = 0;
    int ended = 0;
    bool endedWell = false;
};

class FlashResponder {
public:
    FlashResponder(const std::uint8_t* data, std::size_t size)
        : data_(data), size_(size), thread_([this] { Run(); }) {}
    ~FlashResponder() {
        stop_ = true;
        thread_.join();
    }
    FlashResponder(const FlashResponder&) = delete;
    FlashResponder& operator=(const FlashResponder&) = delete;
    const std::string& SlavePath() const { return pty_.SlavePath(); }

private:
    // Time without a byte from the engine after which it is taken to be waiting for one.
    static constexpr int kQuietMs = 15;

    bool Empty() const { return at_ >= size_; }
    std::uint8_t Byte() { return Empty() ? 0 : data_[at_++]; }
    std::string Bytes(std::size_t count) {
        std::string bytes;
        while (count-- > 0 && !Empty())
            bytes += static_cast<char>(data_[at_++]);
        return bytes;
    }

    void Run() {
        char buffer[256];
        // Echo this many more writes without a choice byte each, so the kernel's thousands of
        // echoed bytes take few input bytes.
        unsigned echoes = 0;
        while (!stop_ && !Empty()) {
            // The engine closes its port between the boot mode and the kernel: wait for it.
            pollfd p = pty_.Waiting(POLLIN);
            const int ready = ::poll(&p, 1, kQuietMs);
            if (ready < 0)
                break;
            const bool line = pty_.Woke(p);
            std::string reply;
            if (ready == 0) {
                if (!pty_.SlaveOpen())
                    continue;
                reply = Bytes(1 + Byte() % 2);
            } else if (!line || !(p.revents & POLLIN)) {
                continue;
            } else {
                const ssize_t got = ::read(pty_.Master(), buffer, sizeof buffer);
                if (got <= 0)
                    break;
                const std::string received(buffer, static_cast<std::size_t>(got));
                if (echoes > 0) {
                    --echoes;
                    reply = received;
                } else if (const std::uint8_t choice = Byte(); choice < 128) {
                    echoes = 16u * choice;
                    reply = received;
                } else if (choice < 192) {
                    reply = Bytes(received.size());
                } else {
                    reply = Bytes(choice % 8u);
                }
            }
            if (!reply.empty() && ::write(pty_.Master(), reply.data(), reply.size()) < 0)
                break;
        }
        pty_.CloseMaster();
    }

    PtyPair pty_;
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Two blocks of data at 0x100 and 0x120 and one at the image's end.
const std::vector<std::string> kProgram = {
    "S00600004844521B",
    "S1230100000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F5C",
    "S1230120202122232425262728292A2B2C2D2E2F303132333435363738393A3B3C3D3E3F3C",
    "S2240001FFE0FFFEFDFCFBFAF9F8F7F6F5F4F3F2F1F0EFEEEDECEBEAE9E8E7E6E5E4E3E2E1E0FE", "S9030000FC"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const int cpu = data[0] % CpuCount;
    FlashResponder ecu(data + 1, size - 1);
    FastObserver observer;
    SerialSettings settings;
    settings.portName = ecu.SlavePath();
    settings.baudRate = 9600;
    int sectors = 0;
    FlashDownload download(observer);
    const bool ok = download.Run(kProgram, cpu, settings, sectors);
    if (observer.ended != 1 || observer.endedWell != ok || observer.errors != (ok ? 0 : 1))
        std::abort();
    return 0;
}
