/*
 * Programs a chip's flash over a serial line in two stages. Run first talks to the boot mode at
 * kBootRate and loads a kernel byte by byte, then reopens the port at the kernel's rate, follows
 * its erase reports and sends the user program in blocks. Each step relies on the one before, so a
 * failed step ends the run through Fail. Both endings release the port and the records before they
 * report DownloadEnded. Waits are limited by the observer's ticks, and their loops call
 * ServeMessages so that a window can go on counting them.
 */
#include "flasher/FlashDownload.h"

#include "flasher/FlashProtocol.h"
#include "flasher/ProgramFile.h"
#include "flasher/kernels/Kernels.h"
#include "platform/serial/SerialPort.h"

#include <algorithm>
#include <cstdio>

namespace flasher {

using namespace FlashProtocol;
using namespace platform;

namespace {

// The tick limits are tested between reads, not during them, so a wait can overrun its limit by
// one Receive with all its retries.
constexpr long kSyncTicks = 10;
constexpr long kByteTicks = 3;
constexpr long kReportTicks = 50;
constexpr long kExitTicks = 5;
// Failed reads allowed for one block in total, not in a row: a good read does not reset the count.
constexpr int kBlockReadFailures = 3;

// Pads to at least six digits, so 0x1F40 becomes "001F40".
std::string Hex6(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(value));
    return text;
}

} // namespace

FlashDownload::FlashDownload(DownloadObserver& observer) : observer_(observer) {}

FlashDownload::~FlashDownload() = default;

bool FlashDownload::SendByte(std::uint8_t byte) {
    return port_->Send(&byte, 1);
}

bool FlashDownload::ReceiveByte(std::uint8_t& byte) {
    return port_->Receive(&byte, 1);
}

bool FlashDownload::Run(const ProgramLines& fileLines, int cpuCode, SerialSettings& settings,
                        int& sectorCount) {
    // Only the copy gets the boot rate; the caller's settings serve again for the second opening,
    // then with the kernel's rate.
    SerialSettings boot = settings;
    boot.baudRate = kBootRate;
    // The old port has to go first: the new one is built before the assignment, and the device is
    // opened exclusively.
    port_.reset();
    port_ = std::make_unique<ComPort>(boot);
    if (port_->Status() != 0)
        return Fail(WithPortDetail("COM Port opening Error. Retry."));

    // Both values go back to the caller. They change only once the port is open, so a failed
    // opening leaves them as they were.
    settings.baudRate = KernelFor(cpuCode).baudRate;
    sectorCount = KernelSectorCount(cpuCode);

    observer_.ClearProgressLines();
    observer_.ClearStatLines();
    observer_.AddProgressLine("Attuale baudrate : " + std::to_string(settings.baudRate));

    // Bit-rate matching: 0x00 until the boot mode answers 0x00.
    const long syncStart = observer_.Ticks();
    std::uint8_t received = 0xFF;
    bool receivedOk = false;
    do {
        port_->ClearInput();
        if (!SendByte(kSync))
            return Fail("Error trasmetting 0x00 for autobaudrate. Retry.");
        // Set to something other than the awaited 0x00, so that a read which stores nothing cannot
        // pass for an answer.
        received = 0xFF;
        receivedOk = ReceiveByte(received);
        observer_.ServeMessages();
    } while (received != kSync && observer_.Ticks() - syncStart < kSyncTicks);
    if (received != kSync)
        return Fail("Error receiving 0x00 for autobudrate: Timeout. Check connection.");
    if (!receivedOk)
        return Fail("Error receiving 0x00 for autobudrate. Retry.");

    port_->ClearInput();
    if (!SendByte(kSyncConfirm))
        return Fail("Error transmitting 0x55 for autobudrate. Retry.");
    received = 0;
    if (!ReceiveByte(received) || received != kSyncConfirmed)
        return Fail("Error 0x0000: Error receiving eco. Retry.");
    observer_.AddProgressLine("Sincronizzazione : Ok!!!");

    auto kernel = std::make_unique<DataStream>(BuildKernelImage(cpuCode));
    const int length = kernel->ImageLength();
    // The length goes out high byte first: 0x0A34 is sent as 0x0A, then 0x34. Each byte waits for
    // its echo, but the echoes are compared only after both are in.
    const std::uint8_t lengthBytes[2] = {static_cast<std::uint8_t>(length >> 8),
                                         static_cast<std::uint8_t>(length)};
    std::uint8_t echoes[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        port_->ClearOutput();
        port_->ClearInput();
        if (!SendByte(lengthBytes[i]))
            return Fail("Error transmetting the length parameter of user program. Retry.");
        if (!ReceiveByte(echoes[i]))
            return Fail("Error 0x0001: Error receiving eco. Retry.");
    }
    if (echoes[0] != lengthBytes[0] || echoes[1] != lengthBytes[1])
        return Fail("Error 0x0002: Error receiving eco. Retry.");

    port_->ClearInput();
    port_->ClearOutput();
    observer_.SetStatusText("DownLoading User Program in corso...");
    if (!SendWithEcho(*kernel))
        return Fail("Error 0x0003: Error downloading user program. Retry.");

    kernel.reset();
    observer_.SetStatusText("");
    observer_.AddProgressLine("User Program Residente.");
    observer_.AddProgressLine("Erasing...");
    // SendWithEcho has left the bar at its end; it goes back to 0 for the next phase.
    observer_.SetProgressPosition(0);

    // The kernel talks at its own rate.
    port_.reset();
    // From here on the other side is the kernel, so the port is opened with the rate stored in
    // settings above.
    port_ = std::make_unique<ComPort>(settings);
    if (port_->Status() != 0)
        return Fail(WithPortDetail("Error COM Port opening. Retry."));

    SerialPort::Sleep(100);
    if (!AwaitByte(kKernelStarted, kKernelStartedAnswer))
        return Fail("Error listening Start Comand");

    // The number comes from the kernel's reports, not from counting here. With a sectorCount of 16
    // the loop ends on the report for sector 15.
    int sector = 0;
    do {
        if (!AwaitReport(kSectorErased, kSectorErasedAnswer, sector)) {
            // An error report is looked for only after the wait for the erased report has failed,
            // so a bad sector can take two waits of kReportTicks. The error text names the sector
            // from the error report, the time-out text normally the last one reported.
            if (AwaitReport(kSectorEraseError, kSectorEraseErrorAnswer, sector))
                return Fail("Error Deleting sector n. " + std::to_string(sector));
            return Fail("Timeout Deleting sector n. " + std::to_string(sector));
        }
        observer_.AddProgressLine("Sector n. " + std::to_string(sector) + " deleted.");
    } while (sector < sectorCount - 1);

    SerialPort::Sleep(100);
    if (!AwaitByte(kEraseEnd, kEraseEndAnswer))
        return Fail("Error listening Deleting Ending");

    SerialPort::Sleep(100);
    observer_.AddProgressLine("Programming...");
    records_ = ParseDataRecords(fileLines);
    auto image = std::make_unique<DataStream>();
    // With a base of 0 the record addresses are used directly as offsets into the image.
    image->Build(records_.data(), static_cast<int>(records_.size()), 0);
    observer_.SetProgressRange(image->BlockCount());
    observer_.SetStatusText("DownLoading Programma Utente in corso...");
    // Counted beforehand so that the observer knows the total before the first block. The progress
    // bar, in contrast, moves over all blocks, blank ones included.
    int toSend = 0;
    for (int block = 0; block < image->BlockCount(); ++block)
        toSend += image->IsBlockBlank(block) ? 0 : 1;
    int sent = 0;
    observer_.BlocksProgrammed(sent, toSend);
    for (int block = 0; block < image->BlockCount(); ++block) {
        if (!ProgramBlock(*image, block))
            return Fail("Error 0x0006: Error downloading user program. Retry.");
        // A nonzero result is only listed; the download goes on, and just a false from
        // ProgramBlock ends it.
        if (image->BlockResult(block) != 0)
            observer_.AddStatLine("BAdrr: " + Hex6(image->BlockAddress(block)) + " : " +
                                  std::to_string(image->BlockResult(block)));
        observer_.SetProgressPosition(block + 1);
        if (!image->IsBlockBlank(block))
            observer_.BlocksProgrammed(++sent, toSend);
        observer_.ServeMessages();
    }
    if (!SendEnd())
        return Fail("Error 0x0007: Error downloading user program. Retry.");

    image.reset();
    observer_.SetStatusText("");
    observer_.AddProgressLine("DownLoading Programma terminato");
    observer_.SetProgressPosition(0);
    CompleteDownload();
    return true;
}

// Needs port_ to be set, so it has to run before Fail, whose ending releases the port.
std::string FlashDownload::WithPortDetail(const std::string& text) const {
    const std::string detail = PortOpenDetail(port_->OpenError());
    return detail.empty() ? text : text + "\n" + detail;
}

// Returns false so that Run can leave with it in one statement. Run must not go on afterwards,
// because port_ is already gone.
bool FlashDownload::Fail(const std::string& text) {
    observer_.ShowError(text, ErrorCaption);
    AbortDownload();
    return false;
}

// Waits for one expected byte, dropping others, and acknowledges it with the answer. At least one
// read is made, whatever the ticks say.
bool FlashDownload::AwaitByte(std::uint8_t expected, std::uint8_t answer) {
    const long start = observer_.Ticks();
    port_->ClearErrors();
    std::uint8_t received = 0;
    bool receivedOk = false;
    do {
        port_->ClearInput();
        received = 0;
        receivedOk = ReceiveByte(received);
        observer_.ServeMessages();
    } while (received != expected && observer_.Ticks() - start < kByteTicks);
    // A byte that arrived in time counts even when the limit passed while it was read.
    if (received != expected || !receivedOk)
        return false;
    port_->ClearOutput();
    port_->ClearErrors();
    port_->ClearInput();
    return SendByte(answer);
}

// Works like AwaitByte for a report of two bytes, a code and a value. The value is handed over
// only after the answer has been sent, so on false the caller's variable keeps its old content.
bool FlashDownload::AwaitReport(std::uint8_t expected, std::uint8_t answer, int& value) {
    const long start = observer_.Ticks();
    port_->ClearErrors();
    std::uint8_t received[2] = {0, 0};
    bool receivedOk = false;
    do {
        port_->ClearInput();
        received[0] = received[1] = 0;
        receivedOk = port_->Receive(received, 2);
        observer_.ServeMessages();
    } while (received[0] != expected && observer_.Ticks() - start < kReportTicks);
    if (received[0] != expected || !receivedOk)
        return false;
    port_->ClearOutput();
    port_->ClearErrors();
    port_->ClearInput();
    if (!SendByte(answer))
        return false;
    value = received[1];
    return true;
}

// Sends the next byte only when the echo of the last one matches, so a transfer error shows at the
// byte where it happens. The bar's range is in bytes here; Run sets it to blocks later.
bool FlashDownload::SendWithEcho(const DataStream& image) {
    const int length = std::min(image.ImageLength(), static_cast<int>(DataStream::ImageSize));
    const auto bytes = image.Image();
    observer_.SetProgressRange(length);
    for (int i = 0; i < length; ++i) {
        port_->ClearInput();
        port_->ClearOutput();
        std::uint8_t echo = 0;
        if (!SendByte(bytes[static_cast<std::size_t>(i)]) || !ReceiveByte(echo) ||
            echo != bytes[static_cast<std::size_t>(i)])
            return false;
        observer_.SetProgressPosition(i + 1);
    }
    return true;
}

// Asks for permission to write, sends address, data and checksum as one frame, then reads replies
// until the block is written or refused. A blank block succeeds without any traffic, since erased
// flash already holds 0xFF.
bool FlashDownload::ProgramBlock(DataStream& image, int block) {
    image.SetBlockResult(block, 0);
    if (image.IsBlockBlank(block))
        return true;

    port_->ClearInput();
    port_->ClearOutput();
    std::uint8_t reply = 0;
    if (!port_->Send(kWriteRequest, 2) || !ReceiveByte(reply) || reply != kWriteReady)
        return false;

    std::uint8_t frame[kBlockFrameLength];
    const std::uint32_t address = image.BlockAddress(block);
    // The address goes high byte first: i = 0 shifts by 24 and i = 1 by 16, so 0x00012340 begins
    // with 00, 01.
    for (int i = 0; i < kBlockAddressBytes; ++i)
        frame[i] = static_cast<std::uint8_t>(address >> (24 - 8 * i));
    const auto data = image.BlockData(block);
    static_assert(DataStream::BlockSize == kBlockDataBytes);
    std::copy(data.begin(), data.end(), frame + kBlockAddressBytes);
    // The checksum also covers the two request bytes, although they were sent before the frame.
    // Only its low eight bits are kept: a sum of 0x1234 goes out as 0x34.
    unsigned sum = kWriteRequest[0] + kWriteRequest[1];
    for (int i = 0; i < kBlockFrameLength - 1; ++i)
        sum += frame[i];
    frame[kBlockFrameLength - 1] = static_cast<std::uint8_t>(sum);
    port_->ClearInput();
    port_->ClearOutput();
    if (!port_->Send(frame, kBlockFrameLength))
        return false;

    int failures = 0;
    // Counts failed reads wherever they happen, also in the middle of a report, so that a silent
    // line ends the loop below.
    const auto next = [&](std::uint8_t& byte) {
        if (ReceiveByte(byte))
            return true;
        ++failures;
        return false;
    };
    while (failures < kBlockReadFailures) {
        std::uint8_t byte = 0;
        if (!next(byte))
            continue;
        // A report does not settle the block: its value is stored and reading goes on until a
        // final reply. The value is signed, so a byte of 0xFF is stored as -1.
        if (byte == kReport) {
            if (next(byte) && byte == kReportCount && next(byte))
                image.SetBlockResult(block, static_cast<std::int8_t>(byte));
            continue;
        }
        if (byte == kBlockWritten)
            return true;
        if (byte == kBlockRefused || byte == kBlockChecksumRefused)
            return false;
        if (byte == kBlockRefusedWithDetail) {
            std::uint8_t rest[kRefusalDetailLength];
            // Takes the detail bytes off the line; neither they nor the outcome of the read
            // matter, as the block is refused either way.
            port_->Receive(rest, kRefusalDetailLength);
            return false;
        }
    }
    return false;
}

// Tells the kernel that no more blocks follow; only its matching answer makes the download a
// success.
bool FlashDownload::SendEnd() {
    port_->ClearInput();
    port_->ClearOutput();
    std::uint8_t reply = 0;
    return port_->Send(kEndRequest, 2) && ReceiveByte(reply) && reply == kEndAnswer;
}

void FlashDownload::AbortDownload() {
    observer_.SetStatusText("Uscita in corso...");
    const long start = observer_.Ticks();
    // Messages are served during the pause because the ticks may depend on them. An observer that
    // wants no pause skips the loop altogether.
    while (observer_.KeepsExitPause() && observer_.Ticks() - start < kExitTicks) {
        observer_.ServeMessages();
        // Nothing else to do here; spare the processor.
        SerialPort::Sleep(1);
    }
    observer_.SetStatusText("");
    observer_.ClearProgressLines();
    observer_.ClearStatLines();
    // The port is closed before the observer hears of the end, so it is free by the time
    // DownloadEnded runs.
    Release();
    observer_.DownloadEnded(false);
}

void FlashDownload::CompleteDownload() {
    observer_.SetStatusText(SuccessText);
    Release();
    observer_.DownloadEnded(true);
}

// Serves both endings, and also a run that failed before any record was parsed, where the list is
// still empty.
void FlashDownload::Release() {
    port_.reset();
    records_.clear();
}

} // namespace flasher
