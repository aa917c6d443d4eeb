#pragma once

#include "flasher/ComPort.h"
#include "flasher/DataStream.h"
#include "flasher/DownloadObserver.h"
#include "flasher/ProgramLines.h"
#include "flasher/Record.h"
#include "flasher/SerialSettings.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace flasher {

// Writes a program into the ECU's flash: boot-mode bit-rate matching, the CPU's boot kernel
// with echo, then the kernel's sector erase and 32-byte block programming. Reports through
// the observer and never throws for a line failure; every error ends with one error box.
class FlashDownload {
public:
    explicit FlashDownload(DownloadObserver& observer);
    ~FlashDownload();
    FlashDownload(const FlashDownload&) = delete;
    FlashDownload& operator=(const FlashDownload&) = delete;

    // `settings` and `sectorCount` are the caller's: the download sets the baud rate to the
    // kernel's rate and the sector count to the CPU's. True on success.
    bool Run(const ProgramLines& fileLines, int cpuCode, SerialSettings& settings,
             int& sectorCount);

    static constexpr const char* ErrorCaption = "Downloading...";
    static constexpr const char* SuccessText = "DownLoad Completato con successo!!!";

private:
    bool Fail(const std::string& text);
    // The text of a port that did not open, with the device and the cause below it.
    std::string WithPortDetail(const std::string& text) const;
    bool AwaitByte(std::uint8_t expected, std::uint8_t answer);
    bool AwaitReport(std::uint8_t expected, std::uint8_t answer, int& value);
    bool SendWithEcho(const DataStream& image);
    bool ProgramBlock(DataStream& image, int block);
    bool SendEnd();
    void AbortDownload();
    void CompleteDownload();
    void Release();
    bool SendByte(std::uint8_t byte);
    bool ReceiveByte(std::uint8_t& byte);

    DownloadObserver& observer_;
    std::unique_ptr<ComPort> port_;
    std::vector<Record> records_;
};

} // namespace flasher
