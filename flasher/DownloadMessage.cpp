#include "flasher/DownloadMessage.h"

namespace flasher {

const char* DownloadMessageText(DownloadMessage message) {
    switch (message) {
    case DownloadMessage::PortOpening:
        return "COM Port opening Error. Retry.";
    case DownloadMessage::SyncSend:
        return "Error trasmetting 0x00 for autobaudrate. Retry.";
    case DownloadMessage::SyncTimeout:
        return "Error receiving 0x00 for autobudrate: Timeout. Check connection.";
    case DownloadMessage::SyncReceive:
        return "Error receiving 0x00 for autobudrate. Retry.";
    case DownloadMessage::ConfirmSend:
        return "Error transmitting 0x55 for autobudrate. Retry.";
    case DownloadMessage::ConfirmEcho:
        return "Error 0x0000: Error receiving eco. Retry.";
    case DownloadMessage::LengthSend:
        return "Error transmetting the length parameter of user program. Retry.";
    case DownloadMessage::LengthEcho:
        return "Error 0x0001: Error receiving eco. Retry.";
    case DownloadMessage::LengthMismatch:
        return "Error 0x0002: Error receiving eco. Retry.";
    case DownloadMessage::KernelTransfer:
        return "Error 0x0003: Error downloading user program. Retry.";
    case DownloadMessage::KernelPortOpening:
        return "Error COM Port opening. Retry.";
    case DownloadMessage::KernelStart:
        return "Error listening Start Comand";
    case DownloadMessage::SectorError:
        return "Error Deleting sector n. ";
    case DownloadMessage::SectorTimeout:
        return "Timeout Deleting sector n. ";
    case DownloadMessage::EraseEnd:
        return "Error listening Deleting Ending";
    case DownloadMessage::Block:
        return "Error 0x0006: Error downloading user program. Retry.";
    case DownloadMessage::End:
        return "Error 0x0007: Error downloading user program. Retry.";
    case DownloadMessage::Interrupted:
        return "Download interrupted by a stop signal";
    case DownloadMessage::ProgramRefused:
        return "The program file was refused";
    case DownloadMessage::KernelRefused:
        return "The boot kernel's file was refused";
    }
    return "";
}

} // namespace flasher
