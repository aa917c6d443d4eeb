#pragma once

#include "flasher/DownloadMessage.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace flasher {

// What the ECU's flash holds after a download, as far as the programmer knows.
enum class FlashState {
    // The download ended before the kernel was told to erase: the ECU keeps its program.
    Untouched,
    // Erased in part or whole, and programmed in part or not at all: the ECU will not start.
    Erased,
    Programmed,
};

// How a download ended, for the window, the command line and the production record.
struct DownloadOutcome {
    enum class Ending {
        Programmed,
        Failed,
        // A stop was asked; whatever failed after it failed because of it.
        Interrupted,
        // The program or kernel file could not be used; nothing was sent.
        Refused,
    };

    Ending ending = Ending::Failed;
    FlashState flash = FlashState::Untouched;
    // The sectors the kernel reported erased (the highest reported + 1), of its sectors.
    int sectorsErased = 0;
    int sectors = 0;
    // Of the blocks that go over the wire (blank ones are skipped), those the kernel took.
    int blocksDone = 0;
    int blocksToDo = 0;
    // Every block to do was sent; only the end was not confirmed.
    bool programmingDone = false;
    // The address of the block the kernel did not take.
    std::optional<std::uint32_t> failedBlock;
    std::optional<DownloadMessage> message;
    // The error's text as the box shows it, without the detail.
    std::string text;
    // Where and why, in a line under the text: an address, what came back, or for how long
    // nothing did.
    std::string detail;
    // Of the whole 128 KiB image that was to be programmed.
    std::optional<std::uint32_t> imageCrc32;
    std::chrono::milliseconds elapsed{0};
    // Which kernel was sent: a line of its origin, label and SHA-256.
    std::string kernel;

    // After success, a line of the time taken, the blocks programmed and the image's CRC-32;
    // after anything else, the flash's state in words a technician acts on.
    std::string StateText() const;
    // 0 programmed, 1 failed with the flash untouched, 2 a file refused, 3 erased or partly
    // programmed.
    int ExitStatus() const;
    // The record's word for the flash: "untouched", "erased" or "programmed".
    static const char* StateName(FlashState state);
};

} // namespace flasher
