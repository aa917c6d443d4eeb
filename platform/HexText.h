#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// Reads an unsigned hexadecimal number as the ECU and S-record files write it: leading carriage
// returns, line feeds, spaces and 0x17 characters are skipped, then '0'-'9' and upper-case 'A'-'F'
// are read up to the first other character. No digit gives 0; digits beyond 32 bits push the high
// ones out.
std::uint32_t ReadHexText(std::string_view text);

// `value` in upper-case hex digits, at least `digits` of them: HexDigits(0x1A, 6) is "00001A".
std::string HexDigits(std::uint64_t value, int digits);
// Bytes as two upper-case hex digits each, a blank between: "05 C2".
std::string HexBytes(std::span<const std::uint8_t> bytes);

} // namespace platform
