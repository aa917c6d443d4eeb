#pragma once

#include "flasher/kernels/Kernels.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace ecusim {

// Ways the stand-in boot mode and kernel can misbehave; 0, -1 or empty means off.
struct FlashFaults {
    // The 0x00 bytes of the bit-rate matching get no answer.
    bool noSyncAnswer = false;
    // 0x55 is answered with 0xAB instead of 0xAA.
    bool badSyncEcho = false;
    // The kernel length's low byte is echoed one higher.
    bool badLengthEcho = false;
    // The echo of the kernel's byte at this index has its lowest bit flipped.
    int badKernelEcho = -1;
    // Erasing a sector takes this long.
    int eraseMs = 0;
    // The kernel falls silent after reporting this many sectors erased.
    int eraseStallAfter = -1;
    // The erase end 0x04 never comes.
    bool noEraseEnd = false;
    // The end request gets no answer.
    bool noEndAnswer = false;
    // The erase of this sector fails (reported with 0x05).
    int eraseErrorSector = -1;
    // The erase reports begin at this sector.
    int firstSector = 0;
    // Blocks at these addresses get "N" "T" and the count before their 0xF0.
    std::map<std::uint32_t, int> reports;
    // Blocks at these addresses are refused with 0xF1, 'C', or 0xF2 and 4 bytes.
    std::set<std::uint32_t> refuseF1;
    std::set<std::uint32_t> refuseC;
    std::set<std::uint32_t> refuseF2;
    // The kernel falls silent after this many blocks.
    int stallAfter = -1;
    // The line is hung up once this many blocks were programmed and answered.
    int closeAfter = -1;
};

struct FlashOptions {
    int cpuCode = flasher::CpuH8S2345;
    // The S-record file of the kernel the boot mode expects; empty: the programmer's built-in
    // kernel for the CPU.
    std::string kernelPath;
    std::string flashOut;
    std::string linkPath;
    // Where every read burst and write of the line is appended; empty: nowhere.
    std::string logPath;
    // Pace both directions at the wire's rates: 9600 in the boot mode, the kernel's after.
    bool baudPace = false;
    // How often a kernel repeats a report nobody answered.
    int repeatMs = 10;
    // Bytes to the programmer wait like a USB adapter's received bytes for its latency timer:
    // until this many milliseconds passed since the first of them waited, or a packet's worth
    // waits. 0: they go out at once.
    int adapterLatencyMs = 0;
    FlashFaults faults;

    // The options after "flash"; throws std::invalid_argument naming the bad option.
    static FlashOptions Parse(const std::vector<std::string>& args);
    // Whether the options after "flash" ask for the help text, whatever else they hold.
    static bool AsksForHelp(const std::vector<std::string>& args);
    static std::string Help();
};

} // namespace ecusim
