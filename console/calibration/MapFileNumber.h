#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace console {

// A number of a map file: four characters, right-aligned and blank-padded ("%4u").
std::string MapFileNumberText(unsigned value);

// Reads the four characters of a number. A malformed one sets `malformed` and reads as 0.
// A minus sign in the first three columns makes it negative, and a negative value reads as the
// two's-complement negation of its low byte.
std::uint8_t ReadMapFileNumber(std::string_view text, bool& malformed);

} // namespace console
