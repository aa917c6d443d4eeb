/*
 * Reads hexadecimal text leniently, stopping at the first character that is no digit, and writes
 * numbers and byte runs as upper-case digits.
 */
#include "platform/HexText.h"

#include <cstdio>

namespace platform {

std::uint32_t ReadHexText(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() &&
           (text[i] == '\r' || text[i] == '\n' || text[i] == ' ' || text[i] == '\x17'))
        ++i;
    std::uint32_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        std::uint32_t digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<std::uint32_t>(c - '0');
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<std::uint32_t>(c - 'A' + 10);
        else
            break;
        // Four bits per digit: "1A" gives 1, then 26; "123456789" leaves 0x23456789.
        value = (value << 4) | digit;
    }
    return value;
}

std::string HexDigits(std::uint64_t value, int digits) {
    char text[24];
    // The width is a minimum, so a larger value is not cut: 0x12345 with 2 digits gives "12345".
    std::snprintf(text, sizeof text, "%0*llX", digits, static_cast<unsigned long long>(value));
    return text;
}

std::string HexBytes(std::span<const std::uint8_t> bytes) {
    std::string text;
    for (const std::uint8_t byte : bytes) {
        if (!text.empty())
            text += ' ';
        text += HexDigits(byte, 2);
    }
    return text;
}

} // namespace platform
