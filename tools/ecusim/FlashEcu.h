#pragma once

#include "flasher/FlashProtocol.h"
#include "tools/ecusim/FlashOptions.h"
#include "tools/ecusim/LineProtocol.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace ecusim {

// The microcontroller's boot mode and the boot kernel, byte by byte. Bytes come in one at a
// time as they arrive off the wire; answers go to `out`. Thread-safe for the readers below.
class FlashEcu {
public:
    static constexpr std::size_t FlashSize = 0x20000;
    static constexpr int BootRate = flasher::FlashProtocol::kBootRate;

    // Throws std::runtime_error when the --kernel file cannot be read as a kernel.
    explicit FlashEcu(FlashOptions options);

    void OnByte(std::uint8_t byte, SimClock::time_point now, std::string& out);
    // Repeats the report that waits for an answer.
    void OnTick(SimClock::time_point now, std::string& out);
    // The line's rate now: the boot mode's until the kernel runs.
    int WireRate() const;

    std::vector<std::uint8_t> Flash() const;
    std::vector<std::uint8_t> LengthBytes() const;
    int BlocksWritten() const;
    bool KernelStarted() const;
    bool Ended() const;
    // Why the kernel did not start, or empty.
    std::string Problem() const;
    // Writes the flash to the --flash-out file, replacing it whole; false on failure.
    bool Save() const;

private:
    enum class Phase {
        Sync,
        LengthHigh,
        LengthLow,
        Kernel,
        Dead,
        Start,
        Erase,
        EraseEnd,
        Command,
        Block,
        Stalled,
    };

    void Report(SimClock::time_point now, std::string& out);
    // The erase of the next sector begins; its report comes when it is done.
    void EraseNext(SimClock::time_point now, std::string& out);
    void Command(std::uint8_t byte, std::string& out);
    void Block(std::string& out);
    bool SaveLocked() const;

    FlashOptions options_;
    std::vector<std::uint8_t> kernel_;
    int sectors_;
    int kernelRate_;

    mutable std::mutex lock_;
    Phase phase_ = Phase::Sync;
    std::vector<std::uint8_t> flash_;
    std::vector<std::uint8_t> lengthBytes_;
    std::size_t kernelLength_ = 0;
    std::size_t kernelReceived_ = 0;
    bool kernelMatches_ = true;
    std::string problem_;
    int sector_ = 0;
    SimClock::time_point lastReport_{};
    // No report goes out before this.
    SimClock::time_point reportDue_{};
    std::vector<std::uint8_t> frame_;
    int blocks_ = 0;
    bool ended_ = false;
};

} // namespace ecusim
