#include "flasher/FlashDownload.h"

#include "flasher/FlashProtocol.h"
#include "flasher/ProgramFile.h"
#include "flasher/kernels/Kernels.h"
#include "platform/HexText.h"
#include "platform/digest/Digest.h"
#include "platform/serial/SerialPort.h"

#include <algorithm>
#include <cstdio>

namespace flasher {

using namespace FlashProtocol;
using namespace platform;

namespace {

using Clock = std::chrono::steady_clock;

constexpr long kSyncTicks = 10;
constexpr long kByteTicks = 3;
constexpr long kReportTicks = 50;
constexpr long kExitTicks = 5;
constexpr int kBlockReadFailures = 3;
// Of the bytes that came where others were awaited, the detail shows the last ones.
constexpr std::size_t kHeardShown = 8;

std::string Seconds(Clock::duration time) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f",
                  std::chrono::duration_cast<std::chrono::milliseconds>(time).count() / 1000.0);
    return text;
}

} // namespace

FlashDownload::FlashDownload(DownloadObserver& observer, const StopRequest* stop)
    : observer_(observer), stop_(stop) {}

FlashDownload::~FlashDownload() = default;

bool FlashDownload::SendByte(std::uint8_t byte) {
    return port_->Send(&byte, 1);
}

bool FlashDownload::ReceiveByte(std::uint8_t& byte) {
    receiveStart_ = Clock::now();
    return port_->Receive(&byte, 1);
}

bool FlashDownload::Run(const ProgramLines& fileLines, int cpuCode, SerialSettings& settings,
                        int& sectorCount) {
    return Run(fileLines, BootKernel::BuiltIn(cpuCode), settings, sectorCount);
}

bool FlashDownload::Run(const ProgramLines& fileLines, const BootKernel& kernel,
                        SerialSettings& settings, int& sectorCount) {
    start_ = Clock::now();
    outcome_ = {};
    outcome_.kernel = kernel.Summary();
    heard_.clear();
    return Download(fileLines, kernel, settings, sectorCount);
}

bool FlashDownload::Download(const ProgramLines& fileLines, const BootKernel& bootKernel,
                             SerialSettings& settings, int& sectorCount) {
    const int cpuCode = bootKernel.CpuCode();
    // The image is known before anything is sent, so that every ending can say how much of it
    // was programmed.
    auto image = std::make_unique<DataStream>();
    {
        const std::vector<Record> records = ParseDataRecords(fileLines);
        image->Build(records.data(), static_cast<int>(records.size()), 0);
    }
    outcome_.imageCrc32 = Crc32(image->Image());
    for (int block = 0; block < image->BlockCount(); ++block)
        outcome_.blocksToDo += image->IsBlockBlank(block) ? 0 : 1;
    outcome_.sectors = KernelSectorCount(cpuCode);

    SerialSettings boot = settings;
    boot.baudRate = kBootRate;
    port_.reset();
    port_ = std::make_unique<ComPort>(boot);
    port_->StopOn(stop_);
    if (port_->Status() != 0)
        return Fail(DownloadMessage::PortOpening, PortOpenDetail(port_->OpenError()));

    settings.baudRate = KernelFor(cpuCode).baudRate;
    sectorCount = outcome_.sectors;

    observer_.ClearProgressLines();
    observer_.ClearStatLines();
    observer_.AddProgressLine("Attuale baudrate : " + std::to_string(settings.baudRate));
    observer_.AddProgressLine(outcome_.kernel);

    // Bit-rate matching: 0x00 until the boot mode answers 0x00.
    const long syncStart = observer_.Ticks();
    std::uint8_t received = 0xFF;
    bool receivedOk = false;
    int syncSent = 0;
    do {
        port_->ClearInput();
        if (!SendByte(kSync))
            return Fail(DownloadMessage::SyncSend, NotSent("the byte 00"));
        ++syncSent;
        received = 0xFF;
        receivedOk = ReceiveByte(received);
        if (receivedOk && received != kSync)
            Heard(&received, 1);
        if (!Serve())
            return Interrupt();
    } while (received != kSync && observer_.Ticks() - syncStart < kSyncTicks);
    if (received != kSync) {
        if (port_->LineGone())
            return Fail(DownloadMessage::SyncTimeout, Silence("00 from the boot mode"));
        const std::string sent = std::to_string(syncSent) + (syncSent == 1 ? " byte" : " bytes") +
                                 " 00 sent in " + std::to_string(kSyncTicks) + " s";
        if (heard_.empty())
            return Fail(DownloadMessage::SyncTimeout,
                        "Nothing came back (" + sent +
                            "): is the ECU powered and in boot mode, and the cable in?");
        return Fail(DownloadMessage::SyncTimeout, "Only " + HeardText() +
                                                      " came back where 00 was awaited (" + sent +
                                                      "): is the ECU in boot mode, at 9600 baud?");
    }
    if (!receivedOk)
        return Fail(DownloadMessage::SyncReceive, Silence("00 from the boot mode"));

    port_->ClearInput();
    if (!SendByte(kSyncConfirm))
        return Fail(DownloadMessage::ConfirmSend, NotSent("the byte 55"));
    received = 0;
    if (!ReceiveByte(received))
        return Fail(DownloadMessage::ConfirmEcho, Silence("AA, the answer to 55"));
    if (received != kSyncConfirmed)
        return Fail(DownloadMessage::ConfirmEcho, "The boot mode answered 55 with " +
                                                      HexDigits(received, 2) +
                                                      " where AA was awaited");
    observer_.AddProgressLine("Sincronizzazione : Ok!!!");

    auto kernel = std::make_unique<DataStream>(BuildKernelImage(bootKernel));
    const int length = kernel->ImageLength();
    const std::uint8_t lengthBytes[2] = {static_cast<std::uint8_t>(length >> 8),
                                         static_cast<std::uint8_t>(length)};
    std::uint8_t echoes[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        port_->ClearOutput();
        port_->ClearInput();
        if (!SendByte(lengthBytes[i]))
            return Fail(DownloadMessage::LengthSend,
                        NotSent("the kernel length's byte " + HexDigits(lengthBytes[i], 2)));
        if (!ReceiveByte(echoes[i]))
            return Fail(
                DownloadMessage::LengthEcho,
                Silence("the echo of the kernel length's byte " + HexDigits(lengthBytes[i], 2)));
    }
    if (echoes[0] != lengthBytes[0] || echoes[1] != lengthBytes[1])
        return Fail(DownloadMessage::LengthMismatch,
                    "The ECU answered the kernel length with " + HexBytes(echoes) + " where " +
                        HexBytes(lengthBytes) + " was sent: is the CPU right?");

    port_->ClearInput();
    port_->ClearOutput();
    observer_.SetStatusText("DownLoading User Program in corso...");
    if (!SendWithEcho(*kernel))
        return Fail(DownloadMessage::KernelTransfer, detail_);

    kernel.reset();
    observer_.SetStatusText("");
    observer_.AddProgressLine("User Program Residente.");
    observer_.AddProgressLine("Erasing...");
    observer_.SetProgressPosition(0);

    // The kernel talks at its own rate.
    port_.reset();
    port_ = std::make_unique<ComPort>(settings);
    port_->StopOn(stop_);
    if (port_->Status() != 0)
        return Fail(DownloadMessage::KernelPortOpening, PortOpenDetail(port_->OpenError()));

    if (!Pause(100))
        return Interrupt();
    heard_.clear();
    if (!AwaitByte(kKernelStarted, kKernelStartedAnswer)) {
        const std::string awaited =
            std::string("the start report 01 from the ") + KernelFor(cpuCode).name + " kernel";
        if (port_->LineGone() || heard_.empty())
            return Fail(DownloadMessage::KernelStart, Silence(awaited) + ": is the CPU right?");
        return Fail(DownloadMessage::KernelStart, "Only " + HeardText() + " came where " + awaited +
                                                      " was awaited: is the CPU right?");
    }
    // The kernel erases from its start answer on.
    outcome_.flash = FlashState::Erased;

    int sector = 0;
    do {
        const EraseReport report = AwaitEraseReport(sector);
        if (report == EraseReport::Error)
            return Fail(DownloadMessage::SectorError,
                        "The kernel reported 05 " +
                            HexDigits(static_cast<std::uint8_t>(sector), 2) + ": sector " +
                            std::to_string(sector) + " of " + std::to_string(sectorCount) +
                            " could not be erased",
                        std::to_string(sector));
        if (report == EraseReport::None) {
            const std::string after = outcome_.sectorsErased == 0
                                          ? std::string("after the kernel started")
                                          : "after sector " + std::to_string(sector) + " of " +
                                                std::to_string(sectorCount);
            return Fail(DownloadMessage::SectorTimeout,
                        port_->LineGone() ? Silence("an erase report")
                                          : "No erase report (04 or 05) came in " +
                                                std::to_string(kReportTicks) + " s " + after,
                        std::to_string(sector));
        }
        outcome_.sectorsErased = std::max(outcome_.sectorsErased, sector + 1);
        observer_.AddProgressLine("Sector n. " + std::to_string(sector) + " deleted.");
    } while (sector < sectorCount - 1);
    outcome_.sectorsErased = sectorCount;

    if (!Pause(100))
        return Interrupt();
    if (!AwaitByte(kEraseEnd, kEraseEndAnswer))
        return Fail(DownloadMessage::EraseEnd,
                    port_->LineGone() ? Silence("the erase end 04")
                                      : "No erase end 04 came in " + std::to_string(kByteTicks) +
                                            " s after sector " + std::to_string(sector) + " of " +
                                            std::to_string(sectorCount));

    if (!Pause(100))
        return Interrupt();
    observer_.AddProgressLine("Programming...");
    observer_.SetProgressRange(image->BlockCount());
    observer_.SetStatusText("DownLoading Programma Utente in corso...");
    observer_.BlocksProgrammed(0, outcome_.blocksToDo);
    for (int block = 0; block < image->BlockCount(); ++block) {
        if (Stopped())
            return Interrupt();
        if (!ProgramBlock(*image, block)) {
            outcome_.failedBlock = image->BlockAddress(block);
            return Fail(DownloadMessage::Block,
                        "Block " + HexDigits(image->BlockAddress(block), 6) + ": " + detail_);
        }
        if (image->BlockResult(block) != 0)
            observer_.AddStatLine("BAdrr: " + HexDigits(image->BlockAddress(block), 6) + " : " +
                                  std::to_string(image->BlockResult(block)));
        observer_.SetProgressPosition(block + 1);
        if (!image->IsBlockBlank(block))
            observer_.BlocksProgrammed(++outcome_.blocksDone, outcome_.blocksToDo);
        if (!Serve())
            return Interrupt();
    }
    outcome_.programmingDone = true;
    if (!SendEnd())
        return Fail(DownloadMessage::End, detail_);

    image.reset();
    observer_.SetStatusText("");
    observer_.AddProgressLine("DownLoading Programma terminato");
    observer_.SetProgressPosition(0);
    outcome_.ending = DownloadOutcome::Ending::Programmed;
    outcome_.flash = FlashState::Programmed;
    outcome_.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_);
    CompleteDownload();
    return true;
}

bool FlashDownload::Fail(DownloadMessage message, const std::string& detail,
                         const std::string& suffix) {
    // Once a stop was asked, a failing step failed because of it.
    if (Stopped())
        return Interrupt();
    outcome_.ending = DownloadOutcome::Ending::Failed;
    outcome_.message = message;
    outcome_.text = DownloadMessageText(message) + suffix;
    outcome_.detail = detail;
    observer_.ShowError(detail.empty() ? outcome_.text : outcome_.text + "\n" + detail,
                        ErrorCaption);
    // A stop asked while the box was up still counts.
    if (Stopped())
        outcome_.ending = DownloadOutcome::Ending::Interrupted;
    observer_.StateKnown(outcome_);
    AbortDownload();
    return false;
}

bool FlashDownload::Interrupt() {
    outcome_.ending = DownloadOutcome::Ending::Interrupted;
    outcome_.message = DownloadMessage::Interrupted;
    outcome_.text = DownloadMessageText(DownloadMessage::Interrupted);
    outcome_.detail.clear();
    observer_.StateKnown(outcome_);
    AbortDownload();
    return false;
}

bool FlashDownload::Serve() {
    observer_.ServeMessages();
    return !Stopped();
}

bool FlashDownload::Pause(int milliseconds) {
    if (stop_)
        return stop_->Sleep(std::chrono::milliseconds(milliseconds));
    SerialPort::Sleep(milliseconds);
    return true;
}

std::string FlashDownload::Silence(const std::string& awaited) const {
    if (port_->LineGone())
        return "The line hung up while " + awaited + " was awaited";
    return "Nothing came in " + Seconds(Clock::now() - receiveStart_) + " s where " + awaited +
           " was awaited";
}

std::string FlashDownload::NotSent(const std::string& what) const {
    if (port_->LineGone())
        return "The line hung up: " + what + " did not go out";
    return "The port did not take " + what;
}

void FlashDownload::Heard(const std::uint8_t* bytes, int count) {
    for (int i = 0; i < count; ++i)
        heard_ += static_cast<char>(bytes[i]);
    if (heard_.size() > kHeardShown)
        heard_.erase(0, heard_.size() - kHeardShown);
}

std::string FlashDownload::HeardText() const {
    return HexBytes({reinterpret_cast<const std::uint8_t*>(heard_.data()), heard_.size()});
}

bool FlashDownload::AwaitByte(std::uint8_t expected, std::uint8_t answer) {
    const long start = observer_.Ticks();
    const auto waitStart = Clock::now();
    port_->ClearErrors();
    std::uint8_t received = 0;
    bool receivedOk = false;
    do {
        port_->ClearInput();
        received = 0;
        receivedOk = ReceiveByte(received);
        if (receivedOk && received != expected)
            Heard(&received, 1);
        if (!Serve())
            return false;
    } while (received != expected && observer_.Ticks() - start < kByteTicks);
    receiveStart_ = waitStart;
    // A byte that arrived in time counts even when the limit passed while it was read.
    if (received != expected || !receivedOk)
        return false;
    port_->ClearOutput();
    port_->ClearErrors();
    port_->ClearInput();
    return SendByte(answer);
}

FlashDownload::EraseReport FlashDownload::AwaitEraseReport(int& sector) {
    // Whichever report comes first: an erase error is answered at once, not after the wait
    // for a good report runs out.
    const long start = observer_.Ticks();
    const auto waitStart = Clock::now();
    port_->ClearErrors();
    std::uint8_t received[2] = {0, 0};
    bool receivedOk = false;
    const auto isReport = [&] {
        return received[0] == kSectorErased || received[0] == kSectorEraseError;
    };
    do {
        port_->ClearInput();
        received[0] = received[1] = 0;
        receivedOk = port_->Receive(received, 2);
        if (!Serve())
            return EraseReport::None;
    } while (!isReport() && observer_.Ticks() - start < kReportTicks);
    receiveStart_ = waitStart;
    if (!isReport() || !receivedOk)
        return EraseReport::None;
    const bool error = received[0] == kSectorEraseError;
    port_->ClearOutput();
    port_->ClearErrors();
    port_->ClearInput();
    if (!SendByte(error ? kSectorEraseErrorAnswer : kSectorErasedAnswer))
        return EraseReport::None;
    sector = received[1];
    return error ? EraseReport::Error : EraseReport::Erased;
}

bool FlashDownload::SendWithEcho(const DataStream& image) {
    const int length = std::min(image.ImageLength(), static_cast<int>(DataStream::ImageSize));
    const auto bytes = image.Image();
    observer_.SetProgressRange(length);
    for (int i = 0; i < length; ++i) {
        const std::uint8_t byte = bytes[static_cast<std::size_t>(i)];
        const auto which = [&] {
            return "Kernel byte " + std::to_string(i) + " of " + std::to_string(length) +
                   " (address " + HexDigits(image.ImageBase() + static_cast<std::uint32_t>(i), 6) +
                   ")";
        };
        if (Stopped())
            return false;
        port_->ClearInput();
        port_->ClearOutput();
        std::uint8_t echo = 0;
        if (!SendByte(byte)) {
            detail_ = which() + ": " + NotSent("the byte " + HexDigits(byte, 2));
            return false;
        }
        if (!ReceiveByte(echo)) {
            detail_ = which() + ": " + Silence("its echo");
            return false;
        }
        if (echo != byte) {
            detail_ = which() + " was echoed as " + HexDigits(echo, 2) + " where " +
                      HexDigits(byte, 2) + " was sent";
            return false;
        }
        observer_.SetProgressPosition(i + 1);
    }
    return true;
}

bool FlashDownload::ProgramBlock(DataStream& image, int block) {
    image.SetBlockResult(block, 0);
    if (image.IsBlockBlank(block))
        return true;

    port_->ClearInput();
    port_->ClearOutput();
    if (!port_->Send(kWriteRequest, 2)) {
        detail_ = NotSent("the write request 50 25");
        return false;
    }
    std::uint8_t reply = 0;
    if (!ReceiveByte(reply)) {
        detail_ = Silence("4B ('K'), the answer to the write request");
        return false;
    }
    if (reply != kWriteReady) {
        detail_ =
            "The write request was answered " + HexDigits(reply, 2) + " where 4B ('K') was awaited";
        return false;
    }

    std::uint8_t frame[kBlockFrameLength];
    const std::uint32_t address = image.BlockAddress(block);
    for (int i = 0; i < kBlockAddressBytes; ++i)
        frame[i] = static_cast<std::uint8_t>(address >> (24 - 8 * i));
    const auto data = image.BlockData(block);
    static_assert(DataStream::BlockSize == kBlockDataBytes);
    std::copy(data.begin(), data.end(), frame + kBlockAddressBytes);
    unsigned sum = kWriteRequest[0] + kWriteRequest[1];
    for (int i = 0; i < kBlockFrameLength - 1; ++i)
        sum += frame[i];
    frame[kBlockFrameLength - 1] = static_cast<std::uint8_t>(sum);
    port_->ClearInput();
    port_->ClearOutput();
    if (!port_->Send(frame, kBlockFrameLength)) {
        detail_ = NotSent("the block");
        return false;
    }

    int failures = 0;
    heard_.clear();
    const auto verdictStart = Clock::now();
    const auto next = [&](std::uint8_t& byte) {
        if (ReceiveByte(byte))
            return true;
        ++failures;
        return false;
    };
    while (failures < kBlockReadFailures && !Stopped()) {
        std::uint8_t byte = 0;
        if (!next(byte))
            continue;
        if (byte == kReport) {
            if (next(byte) && byte == kReportCount && next(byte))
                image.SetBlockResult(block, static_cast<std::int8_t>(byte));
            continue;
        }
        if (byte == kBlockWritten)
            return true;
        if (byte == kBlockRefused) {
            detail_ = "The kernel refused it with F1";
            return false;
        }
        if (byte == kBlockChecksumRefused) {
            detail_ = "The kernel refused it with 43 ('C'): it did not accept the block's checksum";
            return false;
        }
        if (byte == kBlockRefusedWithDetail) {
            std::uint8_t rest[kRefusalDetailLength];
            if (port_->Receive(rest, kRefusalDetailLength))
                detail_ = "The kernel refused it with F2 " + HexBytes(rest);
            else
                detail_ = "The kernel refused it with F2, and its 4 bytes did not follow";
            return false;
        }
        Heard(&byte, 1);
    }
    receiveStart_ = verdictStart;
    const std::string awaited = "the kernel's verdict on the block (F0)";
    detail_ = heard_.empty() || port_->LineGone()
                  ? Silence(awaited)
                  : "Only " + HeardText() + " came where " + awaited + " was awaited";
    return false;
}

bool FlashDownload::SendEnd() {
    port_->ClearInput();
    port_->ClearOutput();
    if (!port_->Send(kEndRequest, 2)) {
        detail_ = NotSent("the end request 45 FF");
        return false;
    }
    std::uint8_t reply = 0;
    if (!ReceiveByte(reply)) {
        detail_ = Silence("45 ('E'), the answer to the end request");
        return false;
    }
    if (reply != kEndAnswer) {
        detail_ =
            "The end request was answered " + HexDigits(reply, 2) + " where 45 ('E') was awaited";
        return false;
    }
    return true;
}

void FlashDownload::AbortDownload() {
    observer_.SetStatusText("Uscita in corso...");
    const long start = observer_.Ticks();
    while (observer_.KeepsExitPause() && !Stopped() && observer_.Ticks() - start < kExitTicks) {
        observer_.ServeMessages();
        // Nothing else to do here; spare the processor.
        Pause(1);
    }
    observer_.SetStatusText("");
    observer_.ClearProgressLines();
    observer_.ClearStatLines();
    Release();
    observer_.DownloadEnded(false);
}

void FlashDownload::CompleteDownload() {
    observer_.SetStatusText(SuccessText);
    Release();
    observer_.StateKnown(outcome_);
    observer_.DownloadEnded(true);
}

void FlashDownload::Release() {
    port_.reset();
}

} // namespace flasher
