#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// A map file's bytes, written here from the format rather than by the code under test: the
// header with the calibration code, "%4u" numbers, 0x01 after each block, then each memo's
// length, 0x01, the memo, 0x01; the memo of each block is "0".
inline std::string MapFileBytes(const std::vector<std::vector<std::uint8_t>>& blocks,
                                const std::string& code = "CAL00001") {
    auto number = [](unsigned v) {
        char text[8];
        std::snprintf(text, sizeof text, "%4u", v);
        return std::string(text);
    };
    auto count = [&](std::uint32_t n) {
        return number(n >> 24) + number((n >> 16) & 0xFF) + number((n >> 8) & 0xFF) +
               number(n & 0xFF);
    };
    std::string field = code;
    field.resize(8, '\x01');
    std::string bytes = "ZIRIZI_3_" + field + count(static_cast<std::uint32_t>(blocks.size()));
    for (const auto& block : blocks) {
        for (const auto b : block)
            bytes += number(b);
        bytes += '\x01';
    }
    for (std::size_t b = 0; b < blocks.size(); ++b)
        bytes += count(1) + '\x01' + "0" + '\x01';
    return bytes;
}
