#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// Reads an unsigned hexadecimal number as the ECU and S-record files write it: leading carriage
// returns, line feeds, spaces and 0x17 characters are skipped, then '0'-'9' and upper-case 'A'-'F'
// are read up to the first other character. No digit gives 0; digits beyond 32 bits push the high
// ones out.
std::uint32_t ReadHexText(std::string_view text);

} // namespace platform
