/*
 * Converts byte-sized numbers to and from the fixed four-column text used in map files.
 */
#include "console/calibration/MapFileNumber.h"

#include <cstdio>

namespace console {

std::string MapFileNumberText(unsigned value) {
    char text[16];
    // The width is a minimum: 7 gives three blanks and a 7, but 10000 takes five characters.
    std::snprintf(text, sizeof text, "%4u", value);
    return text;
}

std::uint8_t ReadMapFileNumber(std::string_view text, bool& malformed) {
    const auto bad = [&malformed]() -> std::uint8_t {
        malformed = true;
        return 0;
    };
    if (text.size() != 4)
        return bad();
    const char c0 = text[0], c1 = text[1], c2 = text[2], c3 = text[3];
    if (c0 != ' ' && c0 != '-')
        return bad();
    if (c3 == ' ' || c3 == '-' || c3 < '0' || c3 > '9')
        return bad();
    const bool negative = c0 == '-' || c1 == '-' || c2 == '-';
    const auto column = [](char c) { return c == ' ' || c == '-' ? 0 : c - '0'; };
    const int magnitude = 100 * column(c1) + 10 * column(c2) + (c3 - '0');
    const int value = negative ? -magnitude : magnitude;
    if (value > 255)
        return bad();
    // For "  -5" the value is -5, its low byte is 251, and negating that in eight bits gives 5.
    const auto low = static_cast<std::uint8_t>(value & 0xFF);
    return value < 0 ? static_cast<std::uint8_t>(-low) : low;
}

} // namespace console
