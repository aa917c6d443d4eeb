#include "tools/ecusim/FlashOptions.h"

#include "flasher/kernels/Kernels.h"
#include "platform/cli/CommandLine.h"

#include <algorithm>
#include <stdexcept>

namespace ecusim {

using namespace flasher;
using namespace platform;

namespace {

// Reads a decimal count. stoi stops at the first character it cannot use, so the characters used
// are compared with the length: "12x" uses 2 of 3 and is refused. A negative count is refused too,
// so the -1 that means off cannot be given on the command line.
int Count(const std::string& option, const std::string& text) {
    std::size_t used = 0;
    int value = 0;
    try {
        value = std::stoi(text, &used, 10);
    } catch (const std::exception&) {
        // A number too large for int also throws; with nothing used, 99999999999 gets the same
        // message as a word would.
        used = 0;
    }
    if (used != text.size() || value < 0)
        throw std::invalid_argument(option + " wants a count, not \"" + text + "\"");
    return value;
}

// Reads a hex address with or without the 0x prefix: 100 and 0x100 both give 256.
std::uint32_t Address(const std::string& option, const std::string& text) {
    std::size_t used = 0;
    unsigned long value = 0;
    try {
        value = std::stoul(text, &used, 16);
    } catch (const std::exception&) {
        used = 0;
    }
    // An empty text needs its own test, because 0 characters used equals its length of 0. The
    // upper limit matters where unsigned long has 64 bits and the cast below would cut the value.
    if (text.empty() || used != text.size() || value > 0xFFFFFFFFul)
        throw std::invalid_argument(option + " wants a hex address, not \"" + text + "\"");
    return static_cast<std::uint32_t>(value);
}

std::string Refusal(const std::string& argument) {
    return "unknown option " + argument;
}

const CommandLine& Line() {
    static const CommandLine line({{"help", false, "h"},
                                   {"cpu", true},
                                   {"kernel", true},
                                   {"flash-out", true},
                                   {"link", true},
                                   {"log", true},
                                   {"baud-pace"},
                                   {"repeat-ms", true},
                                   {"adapter-latency", true},
                                   {"no-sync-answer"},
                                   {"bad-sync-echo"},
                                   {"bad-length-echo"},
                                   {"bad-kernel-echo", true},
                                   {"erase-ms", true},
                                   {"erase-stall-after", true},
                                   {"no-erase-end"},
                                   {"no-end-answer"},
                                   {"erase-error", true},
                                   {"first-sector", true},
                                   {"report", true},
                                   {"refuse-f1", true},
                                   {"refuse-c", true},
                                   {"refuse-f2", true},
                                   {"stall-after", true},
                                   {"close-after", true}},
                                  Refusal);
    return line;
}

} // namespace

bool FlashOptions::AsksForHelp(const std::vector<std::string>& args) {
    return Line().Read(args).Has("--help");
}

FlashOptions FlashOptions::Parse(const std::vector<std::string>& args) {
    FlashOptions options;
    // --help is answered before a run is parsed.
    for (const auto& [option, value] : Line().Options(args)) {
        if (option == "--cpu") {
            options.cpuCode = -1;
            for (int code = 0; code < CpuCount; ++code)
                if (value == KernelFor(code).name)
                    options.cpuCode = code;
            if (options.cpuCode < 0)
                throw std::invalid_argument("unknown CPU " + value);
        } else if (option == "--kernel") {
            options.kernelPath = value;
        } else if (option == "--flash-out") {
            options.flashOut = value;
        } else if (option == "--link") {
            options.linkPath = value;
        } else if (option == "--log") {
            options.logPath = value;
        } else if (option == "--baud-pace") {
            options.baudPace = true;
        } else if (option == "--repeat-ms") {
            options.repeatMs = std::max(1, Count(option, value));
        } else if (option == "--adapter-latency") {
            options.adapterLatencyMs = Count(option, value);
            if (options.adapterLatencyMs > 255)
                throw std::invalid_argument(option + " wants milliseconds up to 255");
        } else if (option == "--no-sync-answer") {
            options.faults.noSyncAnswer = true;
        } else if (option == "--bad-sync-echo") {
            options.faults.badSyncEcho = true;
        } else if (option == "--bad-length-echo") {
            options.faults.badLengthEcho = true;
        } else if (option == "--bad-kernel-echo") {
            options.faults.badKernelEcho = Count(option, value);
        } else if (option == "--erase-ms") {
            options.faults.eraseMs = Count(option, value);
        } else if (option == "--erase-stall-after") {
            options.faults.eraseStallAfter = Count(option, value);
        } else if (option == "--no-erase-end") {
            options.faults.noEraseEnd = true;
        } else if (option == "--no-end-answer") {
            options.faults.noEndAnswer = true;
        } else if (option == "--erase-error") {
            options.faults.eraseErrorSector = Count(option, value);
        } else if (option == "--first-sector") {
            options.faults.firstSector = Count(option, value);
        } else if (option == "--report") {
            const std::string& text = value;
            const auto equals = text.find('=');
            if (equals == std::string::npos)
                throw std::invalid_argument(option + " wants ADDRESS=N, not \"" + text + "\"");
            const int count = Count(option, text.substr(equals + 1));
            if (count > 255)
                throw std::invalid_argument(option + " wants a count up to 255");
            options.faults.reports[Address(option, text.substr(0, equals))] = count;
        } else if (option == "--refuse-f1") {
            options.faults.refuseF1.insert(Address(option, value));
        } else if (option == "--refuse-c") {
            options.faults.refuseC.insert(Address(option, value));
        } else if (option == "--refuse-f2") {
            options.faults.refuseF2.insert(Address(option, value));
        } else if (option == "--stall-after") {
            options.faults.stallAfter = Count(option, value);
        } else if (option == "--close-after") {
            options.faults.closeAfter = Count(option, value);
        }
    }
    if (options.flashOut.empty())
        throw std::invalid_argument("--flash-out FILE is required");
    return options;
}

// The defaults named in the text, H8S2345 and 10 ms, repeat those of FlashOptions and must change
// with them.
std::string FlashOptions::Help() {
    return R"(Usage: ecusim flash --flash-out FILE [options]

The microcontroller's serial boot mode and the boot kernel of the flash programmer: bit-rate
matching (0x00, then 0x55 answered 0xAA), the kernel's length and bytes with echo (checked
against the programmer's built-in kernel for the CPU, or against the --kernel file), then the
kernel's start, sector erase reports, 32-byte block programming and end. The flash (128 KiB,
erased by sector) is saved to FILE after the erase and at the end command. Prints
"ready <pseudo-terminal>" once it serves and runs until it is killed or its standard input
closes.

Options:
  --cpu NAME          H83048, H8S2345 (default), H8S2345_14, SH7044 or SH7044F
  --kernel FILE       the kernel the boot mode expects: the data bytes of the S-record FILE
                      (S1, S2 or S3 lines in one run), instead of the programmer's built-in
                      kernel for the CPU; any other kernel is echoed but never started
  --flash-out FILE    where the flash image is saved
  --link PATH         also make PATH a symbolic link to the pseudo-terminal
  --log FILE          append every read burst and every write of the line to FILE, a line
                      each: milliseconds, then "<" and the bytes the ECU received or ">" and
                      the bytes it sent, in hex
  --baud-pace         bytes take their wire time in both directions: 9600 baud in the boot
                      mode, the kernel's rate after
  --repeat-ms MS      a kernel report nobody answered is repeated after MS (default 10)
  --adapter-latency MS
                      hold the bytes to the programmer like a USB serial adapter's latency
                      timer: they go out together once MS milliseconds (up to 255) have passed
                      since the first of them waited, or once 62 wait (default 0: at once)

Faults (off unless given):
  --no-sync-answer    the 0x00 bytes get no answer
  --bad-sync-echo     0x55 is answered with 0xAB
  --bad-length-echo   the kernel length's low byte is echoed one higher
  --bad-kernel-echo N the echo of kernel byte N (from 0) has its lowest bit flipped
  --erase-ms MS       erasing a sector takes MS
  --erase-stall-after N
                      the kernel falls silent after reporting N sectors erased
  --no-erase-end      the erase end 0x04 never comes
  --no-end-answer     the end request 'E' 0xFF gets no answer
  --erase-error N     erasing sector N fails (reported with 0x05 N)
  --first-sector N    the erase reports begin at sector N
  --report ADDR=N     the block at hex ADDR is answered "N" "T" N, then 0xF0 (repeatable)
  --refuse-f1 ADDR    the block at hex ADDR is refused with 0xF1 (repeatable)
  --refuse-c ADDR     the block at hex ADDR is refused with 'C' (repeatable)
  --refuse-f2 ADDR    the block at hex ADDR is refused with 0xF2 and 4 bytes (repeatable)
  --stall-after N     the kernel falls silent after N blocks
  --close-after N     hang the line up once N blocks were programmed and answered
)";
}

} // namespace ecusim
