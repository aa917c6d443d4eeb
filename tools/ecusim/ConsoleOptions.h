#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ecusim {

// Ways the stand-in ECU can misbehave on the console protocol; 0 or empty means off.
struct ConsoleFaults {
    // Every k-th reply carries its checksum plus one.
    int badChecksumEvery = 0;
    // Replies to these command letters have their checksum off by one.
    std::string badChecksumFor;
    // Every k-th stream frame carries its checksum plus one.
    int badFrameEvery = 0;
    // Replies in lower case, checksum computed on the lower-case bytes.
    bool lowerCase = false;
    // Only the hex digits of value and data replies in lower case.
    bool lowerDigits = false;
    // Every k-th byte of the replies is left out.
    int dropEvery = 0;
    // The stream stops after n frames; commands are still served.
    int stallAfter = 0;
    // Command letters that get no answer.
    std::string noAnswer;
    // The n-th console code query answers a different code.
    int wrongCodeAt = 0;
    // The line is hung up after n stream frames.
    int closeAfter = 0;
    // The n-th reply is preceded by one stray byte.
    int staleByteAt = 0;
    // Replies to these command letters are ":NO!" with a right checksum; a refused T starts
    // no stream.
    std::string nakFor;
    // After n replies no command is answered any more; a running stream goes on.
    int muteAfter = 0;
    // Every k-th stream frame is preceded by a few bytes that are not ':'.
    int frameNoiseEvery = 0;
    // Bytes a W leaves as they are, though it is acknowledged: (address, count).
    std::vector<std::pair<std::uint32_t, std::uint32_t>> readOnly;
};

// Bytes put into the ECU's memory before it serves.
struct MemoryPatch {
    std::uint32_t address = 0;
    std::vector<std::uint8_t> bytes;
};

struct ConsoleOptions {
    std::string calibrationCode = "CAL00001";
    std::string consoleCode = "CNS00001";
    std::string codeV = "VER00001";
    bool codesGiven = false;
    std::string password = "1A2B3C4D";
    std::uint32_t passwordAddress = 0x0002FFF0;
    std::string devicePath;
    std::string linkPath;
    // Where every read burst and write of the line is appended; empty: nowhere.
    std::string logPath;
    int paceRate = 0;
    int frameIntervalMs = 20;
    // The n-th frame of a stream carries the values of n frame intervals after its start,
    // however late it goes out, so two streams carry the same frames.
    bool valuesByFrame = false;
    ConsoleFaults faults;
    // Applied in order over the built-in workshop content.
    std::vector<MemoryPatch> memory;
    // The throttle sensor's raw byte, as the sample device file's code 9 row names it.
    std::uint32_t throttleAddress = 0x00020A10;
    // The throttle byte sweeps between closed and open while the line is served.
    bool throttleSweep = false;
    // The calibration blocks, readable after the password: the sample descriptor's layout.
    std::uint32_t calibrationBlockSize = 256;
    std::vector<std::uint32_t> calibrationBlocks = {0x00010000, 0x00010100};

    // The options after "console"; throws std::invalid_argument naming the bad option.
    static ConsoleOptions Parse(const std::vector<std::string>& args);
    // Whether the options after "console" ask for the help text, whatever else they hold.
    static bool AsksForHelp(const std::vector<std::string>& args);
    static std::string Help();
};

} // namespace ecusim
