#include "tools/ecusim/FlashEcu.h"

#include "flasher/FlashProtocol.h"
#include "flasher/kernels/Kernels.h"
#include "platform/files/SafeFileWriter.h"
#include "tools/ecusim/ExpectedKernel.h"

#include <algorithm>
#include <cstdio>

namespace ecusim {

using namespace flasher;

using namespace FlashProtocol;
using namespace platform;

namespace {

constexpr std::size_t kFrameSize = kBlockFrameLength;

std::string Bytes(std::initializer_list<int> bytes) {
    std::string text;
    for (int b : bytes)
        text += static_cast<char>(b);
    return text;
}

} // namespace

FlashEcu::FlashEcu(FlashOptions options)
    : options_(std::move(options)), sectors_(KernelSectorCount(options_.cpuCode)),
      kernelRate_(KernelFor(options_.cpuCode).baudRate),
      // Whatever program was there before: anything the erase misses shows up.
      flash_(FlashSize, 0x00) {
    kernel_ =
        options_.kernelPath.empty()
            ? ExpectedKernel::FromLines(KernelLines(options_.cpuCode),
                                        std::string("built-in ") + KernelFor(options_.cpuCode).name)
            : ExpectedKernel::FromFile(options_.kernelPath);
}

int FlashEcu::WireRate() const {
    std::lock_guard guard(lock_);
    // Dead belongs with the boot phases: a kernel that did not match never runs, so the rate stays
    // as it was.
    switch (phase_) {
    case Phase::Sync:
    case Phase::LengthHigh:
    case Phase::LengthLow:
    case Phase::Kernel:
    case Phase::Dead:
        return BootRate;
    default:
        return kernelRate_;
    }
}

void FlashEcu::OnByte(std::uint8_t byte, SimClock::time_point now, std::string& out) {
    std::lock_guard guard(lock_);
    switch (phase_) {
    case Phase::Sync:
        if (byte == kSync) {
            if (!options_.faults.noSyncAnswer)
                out += Bytes({kSync});
        } else if (byte == kSyncConfirm) {
            // Any other byte stands for a wrong echo.
            out += Bytes({options_.faults.badSyncEcho ? 0xAB : kSyncConfirmed});
            phase_ = Phase::LengthHigh;
        }
        break;
    case Phase::LengthHigh:
    case Phase::LengthLow:
        out += static_cast<char>(
            phase_ == Phase::LengthLow && options_.faults.badLengthEcho ? byte + 1 : byte);
        lengthBytes_.push_back(byte);
        if (phase_ == Phase::LengthHigh) {
            phase_ = Phase::LengthLow;
            break;
        }
        kernelLength_ = static_cast<std::size_t>(lengthBytes_[0]) << 8 | lengthBytes_[1];
        kernelReceived_ = 0;
        kernelMatches_ = kernelLength_ == kernel_.size();
        if (!kernelMatches_)
            problem_ = "kernel length " + std::to_string(kernelLength_) + ", expected " +
                       std::to_string(kernel_.size());
        phase_ = kernelLength_ == 0 ? Phase::Dead : Phase::Kernel;
        break;
    case Phase::Kernel:
        out += static_cast<char>(static_cast<int>(kernelReceived_) == options_.faults.badKernelEcho
                                     ? byte ^ 0x01
                                     : byte);
        if (kernelMatches_ && byte != kernel_[kernelReceived_]) {
            kernelMatches_ = false;
            char text[96];
            std::snprintf(text, sizeof text, "kernel byte %zu is 0x%02X, expected 0x%02X",
                          kernelReceived_, byte, kernel_[kernelReceived_]);
            problem_ = text;
        }
        if (++kernelReceived_ == kernelLength_) {
            if (kernelMatches_) {
                phase_ = Phase::Start;
                Report(now, out);
            } else {
                phase_ = Phase::Dead;
            }
        }
        break;
    case Phase::Start:
        if (byte == kKernelStartedAnswer) {
            phase_ = Phase::Erase;
            sector_ = options_.faults.firstSector;
            EraseNext(now, out);
        }
        break;
    case Phase::Erase:
        if (sector_ == options_.faults.eraseErrorSector) {
            // The kernel gives up after its error was heard.
            if (byte == kSectorEraseErrorAnswer)
                phase_ = Phase::Stalled;
            break;
        }
        if (byte != kSectorErasedAnswer)
            break;
        if (sector_ < sectors_) {
            const std::size_t size = FlashSize / static_cast<std::size_t>(sectors_);
            std::fill_n(flash_.begin() + static_cast<long>(size) * sector_, size, 0xFF);
        }
        if (++sector_ >= sectors_) {
            phase_ = Phase::EraseEnd;
            Report(now, out);
        } else {
            EraseNext(now, out);
        }
        break;
    case Phase::EraseEnd:
        if (byte == kEraseEndAnswer) {
            phase_ = Phase::Command;
            SaveLocked();
        }
        break;
    case Phase::Command:
        Command(byte, out);
        break;
    case Phase::Block:
        frame_.push_back(byte);
        if (frame_.size() == kFrameSize)
            Block(out);
        break;
    case Phase::Dead:
    case Phase::Stalled:
        break;
    }
}

void FlashEcu::Command(std::uint8_t byte, std::string& out) {
    // The write and end requests are two-byte commands; anything else is line noise.
    const auto opensCommand = [](std::uint8_t b) {
        return b == kWriteRequest[0] || b == kEndRequest[0];
    };
    if (frame_.empty()) {
        if (opensCommand(byte))
            frame_.push_back(byte);
        return;
    }
    const std::uint8_t first = frame_[0];
    frame_.clear();
    if (first == kWriteRequest[0] && byte == kWriteRequest[1]) {
        if (options_.faults.stallAfter >= 0 && blocks_ >= options_.faults.stallAfter) {
            phase_ = Phase::Stalled;
            return;
        }
        out += static_cast<char>(kWriteReady);
        phase_ = Phase::Block;
    } else if (first == kEndRequest[0] && byte == kEndRequest[1]) {
        SaveLocked();
        if (options_.faults.noEndAnswer)
            return;
        ended_ = true;
        out += static_cast<char>(kEndAnswer);
    } else if (opensCommand(byte)) {
        frame_.push_back(byte);
    }
}

void FlashEcu::Block(std::string& out) {
    // Set before the checks, so that a refused block also leads back to waiting for a command.
    phase_ = Phase::Command;
    // The checksum also covers the two request bytes, which are no longer in frame_. Only the low
    // byte of the sum counts: 0x1234 is compared as 0x34.
    unsigned sum = kWriteRequest[0] + kWriteRequest[1];
    for (std::size_t i = 0; i + 1 < kFrameSize; ++i)
        sum += frame_[i];
    const std::uint32_t address = static_cast<std::uint32_t>(frame_[0]) << 24 |
                                  static_cast<std::uint32_t>(frame_[1]) << 16 |
                                  static_cast<std::uint32_t>(frame_[2]) << 8 | frame_[3];
    const bool checksumOk = static_cast<std::uint8_t>(sum) == frame_[kFrameSize - 1];
    std::vector<std::uint8_t> data(frame_.begin() + kBlockAddressBytes,
                                   frame_.begin() + kBlockAddressBytes + kBlockDataBytes);
    frame_.clear();
    const FlashFaults& faults = options_.faults;
    // An address listed under several refusals gets 'C' before 0xF1, and 0xF1 before 0xF2. A
    // refusal leaves flash_ and blocks_ unchanged.
    if (!checksumOk || faults.refuseC.count(address)) {
        out += static_cast<char>(kBlockChecksumRefused);
        return;
    }
    if (faults.refuseF1.count(address) || address % kBlockDataBytes != 0 ||
        address + kBlockDataBytes > FlashSize) {
        out += Bytes({kBlockRefused});
        return;
    }
    if (faults.refuseF2.count(address)) {
        out += Bytes({kBlockRefusedWithDetail, 0x00, 0x00, 0x00, 0x00});
        return;
    }
    if (const auto report = faults.reports.find(address); report != faults.reports.end())
        out += Bytes({kReport, kReportCount, report->second});
    // Programming only clears bits.
    for (std::size_t i = 0; i < data.size(); ++i)
        flash_[address + i] &= data[i];
    ++blocks_;
    out += Bytes({kBlockWritten});
}

void FlashEcu::Report(SimClock::time_point now, std::string& out) {
    lastReport_ = now;
    switch (phase_) {
    case Phase::Start:
        out += Bytes({kKernelStarted});
        break;
    case Phase::Erase:
        out +=
            Bytes({sector_ == options_.faults.eraseErrorSector ? kSectorEraseError : kSectorErased,
                   sector_});
        break;
    case Phase::EraseEnd:
        if (!options_.faults.noEraseEnd)
            out += Bytes({kEraseEnd});
        break;
    default:
        break;
    }
}

void FlashEcu::EraseNext(SimClock::time_point now, std::string& out) {
    const FlashFaults& faults = options_.faults;
    if (faults.eraseStallAfter >= 0 && sector_ - faults.firstSector >= faults.eraseStallAfter) {
        phase_ = Phase::Stalled;
        return;
    }
    // The report of a sector comes once it is erased; until then it is not repeated either.
    reportDue_ = now + std::chrono::milliseconds(faults.eraseMs);
    if (faults.eraseMs == 0)
        Report(now, out);
    else
        lastReport_ = reportDue_ - std::chrono::milliseconds(options_.repeatMs);
}

void FlashEcu::OnTick(SimClock::time_point now, std::string& out) {
    std::lock_guard guard(lock_);
    if (phase_ != Phase::Start && phase_ != Phase::Erase && phase_ != Phase::EraseEnd)
        return;
    if (now < reportDue_)
        return;
    if (now - lastReport_ >= std::chrono::milliseconds(options_.repeatMs))
        Report(now, out);
}

std::vector<std::uint8_t> FlashEcu::Flash() const {
    std::lock_guard guard(lock_);
    return flash_;
}

std::vector<std::uint8_t> FlashEcu::LengthBytes() const {
    std::lock_guard guard(lock_);
    return lengthBytes_;
}

int FlashEcu::BlocksWritten() const {
    std::lock_guard guard(lock_);
    return blocks_;
}

bool FlashEcu::KernelStarted() const {
    std::lock_guard guard(lock_);
    // Stalled counts as started, since it is entered only from phases the running kernel reaches.
    return phase_ != Phase::Sync && phase_ != Phase::LengthHigh && phase_ != Phase::LengthLow &&
           phase_ != Phase::Kernel && phase_ != Phase::Dead;
}

bool FlashEcu::Ended() const {
    std::lock_guard guard(lock_);
    return ended_;
}

std::string FlashEcu::Problem() const {
    std::lock_guard guard(lock_);
    return problem_;
}

bool FlashEcu::Save() const {
    std::lock_guard guard(lock_);
    return SaveLocked();
}

bool FlashEcu::SaveLocked() const {
    // Without an output path, saving counts as done.
    if (options_.flashOut.empty())
        return true;
    SafeFileWriter writer(options_.flashOut);
    return writer.Write(reinterpret_cast<const char*>(flash_.data()), flash_.size()) &&
           writer.Commit();
}

} // namespace ecusim
