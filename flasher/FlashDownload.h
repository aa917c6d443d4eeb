#pragma once

#include "flasher/ComPort.h"
#include "flasher/DataStream.h"
#include "flasher/DownloadMessage.h"
#include "flasher/DownloadObserver.h"
#include "flasher/DownloadOutcome.h"
#include "flasher/ProgramLines.h"
#include "flasher/SerialSettings.h"
#include "flasher/kernels/BootKernel.h"
#include "platform/StopRequest.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace flasher {

// Writes a program into the ECU's flash: boot-mode bit-rate matching, the CPU's boot kernel
// with echo, then the kernel's sector erase and 32-byte block programming. Reports through
// the observer and never throws for a line failure; every error ends with one error box, whose
// text has a line of detail under it (where and why). A stop request ends every wait at once
// and the download without a box.
class FlashDownload {
public:
    explicit FlashDownload(DownloadObserver& observer, const platform::StopRequest* stop = nullptr);
    ~FlashDownload();
    FlashDownload(const FlashDownload&) = delete;
    FlashDownload& operator=(const FlashDownload&) = delete;

    // `settings` and `sectorCount` are the caller's: the download sets the baud rate to the
    // kernel's rate and the sector count to the CPU's. True on success.
    bool Run(const ProgramLines& fileLines, const BootKernel& kernel, SerialSettings& settings,
             int& sectorCount);
    // With the CPU's built-in kernel.
    bool Run(const ProgramLines& fileLines, int cpuCode, SerialSettings& settings,
             int& sectorCount);
    // How the last Run ended.
    const DownloadOutcome& Outcome() const { return outcome_; }

    static constexpr const char* ErrorCaption = "Downloading...";
    static constexpr const char* SuccessText = "DownLoad Completato con successo!!!";

private:
    enum class EraseReport { Erased, Error, None };

    bool Download(const ProgramLines& fileLines, const BootKernel& kernel, SerialSettings& settings,
                  int& sectorCount);
    // The error ending; `suffix` follows the message's text (a sector number).
    bool Fail(DownloadMessage message, const std::string& detail, const std::string& suffix = {});
    // The ending once a stop was asked: no box.
    bool Interrupt();
    bool Stopped() const { return stop_ && stop_->Requested(); }
    // Serves window messages; false once a stop was asked.
    bool Serve();
    // Pauses, unless a stop is asked first; false then.
    bool Pause(int milliseconds);
    bool AwaitByte(std::uint8_t expected, std::uint8_t answer);
    EraseReport AwaitEraseReport(int& sector);
    bool SendWithEcho(const DataStream& image);
    bool ProgramBlock(DataStream& image, int block);
    bool SendEnd();
    void AbortDownload();
    void CompleteDownload();
    void Release();
    bool SendByte(std::uint8_t byte);
    bool ReceiveByte(std::uint8_t& byte);
    // Why nothing came where `awaited` was awaited: the line hung up, or how long it was quiet.
    std::string Silence(const std::string& awaited) const;
    // Why a byte did not go out.
    std::string NotSent(const std::string& what) const;
    // Remembers a byte that came where another was awaited, for the detail.
    void Heard(const std::uint8_t* bytes, int count);
    std::string HeardText() const;

    DownloadObserver& observer_;
    const platform::StopRequest* stop_;
    std::unique_ptr<ComPort> port_;
    DownloadOutcome outcome_;
    std::chrono::steady_clock::time_point start_;
    // When the receive that last failed began.
    std::chrono::steady_clock::time_point receiveStart_;
    // The last bytes that came where others were awaited.
    std::string heard_;
    // Why the kernel transfer or a block failed.
    std::string detail_;
};

} // namespace flasher
