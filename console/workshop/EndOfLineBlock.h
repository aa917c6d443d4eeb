#pragma once

#include "platform/EcuNumbers.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace console {

// The end-of-line data the ECU keeps: 60 bytes read, the first 56 written back as one block.
// Numbers of two bytes are stored most significant byte first.
struct EndOfLineBlock {
    static constexpr int kReadSize = 60;
    static constexpr int kWriteSize = 56;
    static constexpr int kNumberSize = platform::EcuNumbers::kMaxBytes;

    std::uint8_t throttleMin = 0;
    std::uint8_t throttleMax = 0;
    std::array<std::uint8_t, 2> coMin{};
    std::array<std::uint8_t, 2> injectionTotal{};
    // Characters up to the first NUL, at most 20.
    std::string frameNumber;
    std::string engineNumber;
    std::uint8_t day = 0;
    std::uint8_t month = 0;
    std::uint16_t year = 0;
    std::uint16_t mapId = 0;
    std::array<std::uint8_t, 2> idle{};

    // From the 120 hex digits of a block read; a character that is not a hex digit ends that
    // number early.
    static EndOfLineBlock Decode(std::string_view digits);
    // Bytes 6 and 7 are always 81 hex and 00; a number is cut to 20 characters and padded
    // with NUL bytes.
    std::array<std::uint8_t, kWriteSize> Encode() const;
};

} // namespace console
