#pragma once

#include <cstdint>
#include <string_view>

// Reads a hex field the way every S-record field is read: leading CR, LF, blank and 0x17
// characters are skipped, then '0'-'9' and upper-case 'A'-'F' up to the first other character.
// No digit gives 0. Fields are at most 8 digits wide, so the value fits.
std::uint32_t ReadHexField(std::string_view text);
