/*
 * Reads a hexadecimal number from the front of a text and reports no errors.
 */
#include "platform/HexText.h"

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
        // Each digit shifts the earlier ones up four bits: "1AG" gives 1, then 0x1A, and stops at
        // G. Lower-case "1a" gives 1.
        value = (value << 4) | digit;
    }
    return value;
}

} // namespace platform
