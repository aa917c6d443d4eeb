#pragma once

namespace flasher {

// The download's messages by number, in the order of its steps; the number is what the
// production record keeps of a failure.
enum class DownloadMessage : int {
    PortOpening = 1,
    SyncSend = 2,
    SyncTimeout = 3,
    SyncReceive = 4,
    ConfirmSend = 5,
    ConfirmEcho = 6,
    LengthSend = 7,
    LengthEcho = 8,
    LengthMismatch = 9,
    KernelTransfer = 10,
    KernelPortOpening = 11,
    KernelStart = 12,
    SectorError = 13,
    SectorTimeout = 14,
    EraseEnd = 15,
    Block = 16,
    End = 17,
    // Not errors of the line: the download was stopped, or never began.
    Interrupted = 18,
    ProgramRefused = 19,
    KernelRefused = 20,
};

// The message's text as the error box shows it; SectorError and SectorTimeout are followed by
// the sector number, the refusals by the reason.
const char* DownloadMessageText(DownloadMessage message);

} // namespace flasher
