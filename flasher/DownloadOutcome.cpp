#include "flasher/DownloadOutcome.h"

#include "platform/HexText.h"

#include <cstdio>

namespace flasher {

namespace {

constexpr const char* kWillNotStart =
    "the ECU will not start until a download succeeds. Keep it powered and in boot mode and "
    "download again.";

std::string Seconds(std::chrono::milliseconds time) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(time.count()) / 1000.0);
    return text;
}

std::string Count(int done, int of) {
    return std::to_string(done) + " of " + std::to_string(of);
}

} // namespace

const char* DownloadOutcome::StateName(FlashState state) {
    switch (state) {
    case FlashState::Untouched:
        return "untouched";
    case FlashState::Erased:
        return "erased";
    case FlashState::Programmed:
        return "programmed";
    }
    return "";
}

std::string DownloadOutcome::StateText() const {
    if (ending == Ending::Programmed) {
        const std::string crc = imageCrc32 ? platform::HexDigits(*imageCrc32, 8) : std::string();
        return "Programmed " + std::to_string(blocksDone) + " blocks in " + Seconds(elapsed) +
               " s, image CRC-32 " + crc;
    }
    switch (flash) {
    case FlashState::Untouched:
    case FlashState::Programmed:
        return "The ECU's flash is untouched: the ECU keeps the program it had.";
    case FlashState::Erased:
        break;
    }
    if (programmingDone)
        return "The ECU's flash is erased and " + Count(blocksDone, blocksToDo) +
               " blocks are programmed, but the kernel did not confirm the end: " + kWillNotStart;
    if (sectorsErased >= sectors)
        return "The ECU's flash is erased and " + Count(blocksDone, blocksToDo) +
               " blocks are programmed: " + kWillNotStart;
    if (sectorsErased > 0)
        return "The ECU's flash is partly erased (" + Count(sectorsErased, sectors) +
               " sectors): " + kWillNotStart;
    return std::string("The ECU's flash may be partly erased: its kernel had begun to erase it, "
                       "and ") +
           kWillNotStart;
}

int DownloadOutcome::ExitStatus() const {
    if (ending == Ending::Programmed)
        return 0;
    if (ending == Ending::Refused)
        return 2;
    return flash == FlashState::Untouched ? 1 : 3;
}

} // namespace flasher
