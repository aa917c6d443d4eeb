#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// SHA-256 of some bytes, as 64 lower-case hex digits.
std::string Sha256Hex(std::string_view bytes);
// SHA-256 of a file's bytes, as 64 lower-case hex digits; empty when it cannot be read.
std::string Sha256HexOfFile(const std::string& path);
// CRC-32 as zlib, srec_cat and most tools give it (polynomial 0x04C11DB7, reflected).
std::uint32_t Crc32(std::span<const std::uint8_t> bytes);

} // namespace platform
