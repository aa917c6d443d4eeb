/*
 * Builds S-record lines and runs of data bytes for tests that need program files of their own.
 */
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using namespace platform;

// An S-record line with a correct checksum, to write test files at any address.
inline std::string MakeSRecord(const std::string& type, std::uint32_t address, int addressBytes,
                               const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> body;
    // The count covers address, data and the checksum byte: 3 + 16 + 1 gives 0x14. The total must
    // stay within 255 to fit.
    body.push_back(static_cast<std::uint8_t>(addressBytes + data.size() + 1));
    for (int i = addressBytes - 1; i >= 0; --i) {
        body.push_back(static_cast<std::uint8_t>(address >> (8 * i)));
    }
    body.insert(body.end(), data.begin(), data.end());
    unsigned sum = 0;
    std::string line = type;
    char hex[3];
    for (std::uint8_t b : body) {
        std::snprintf(hex, sizeof hex, "%02X", b);
        line += hex;
        sum += b;
    }
    // The type is left out of the sum. An S9 with a two-byte zero address sums to 3, so its
    // checksum is FC.
    std::snprintf(hex, sizeof hex, "%02X", ~sum & 0xFFu);
    return line + hex;
}

// Values wrap after 0xFF: Bytes(0xFE, 4) gives FE FF 00 01.
inline std::vector<std::uint8_t> Bytes(std::uint8_t first, int count) {
    std::vector<std::uint8_t> out;
    for (int i = 0; i < count; ++i) {
        out.push_back(static_cast<std::uint8_t>(first + i));
    }
    return out;
}
