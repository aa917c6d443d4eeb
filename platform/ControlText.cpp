/*
 * Turns text into a form in which control characters and bytes that are not UTF-8 show as visible
 * escapes, and tells whether a text holds control characters. Escaping alternates between copying
 * a run of plain ASCII whole and handling the one backslash, multi-byte sequence or unprintable
 * byte that ended the run. Detection is a separate pass that looks for control characters alone,
 * so malformed UTF-8 by itself does not count there.
 */
#include "platform/ControlText.h"

#include <cstdio>

namespace platform {

namespace {

// The length of the UTF-8 sequence at `at` when it encodes a printable code point (U+00A0 up),
// else 0.
std::size_t PrintableSequence(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    char32_t point = 0;
    // C0 and C1 could only start overlong forms; they, stray continuation bytes and F5 up get 0.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        point = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        point = lead & 0x07;
    } else {
        return 0;
    }
    // Checked before the continuation bytes are read; a sequence cut off by the end of the text
    // counts as none.
    if (at + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        point = (point << 6) | (byte(at + i) & 0x3F);
    }
    // Overlong forms, surrogates and points past U+10FFFF are not UTF-8; U+0080-U+009F are C1.
    const char32_t lowest[] = {0, 0, 0x80, 0x800, 0x10000};
    // Indexed by length: E0 80 AF decodes to 0x2F, below 0x800, and is refused.
    if (point < lowest[length] || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF ||
        point < 0xA0)
        return 0;
    return length;
}

bool Control(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

} // namespace

std::string EscapeControls(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    AppendEscapedControls(shown, text);
    return shown;
}

void AppendEscapedControls(std::string& to, std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        // A run of plain ASCII goes over whole.
        std::size_t plain = i;
        while (plain < text.size()) {
            const auto c = static_cast<unsigned char>(text[plain]);
            if (c >= 0x80 || Control(c) || c == '\\')
                break;
            ++plain;
        }
        to.append(text.substr(i, plain - i));
        i = plain;
        if (i == text.size())
            break;
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\\') {
            // Doubled, so that a literal "\x41" in the input stays distinct from an escaped byte.
            to += "\\\\";
            ++i;
        } else if (const std::size_t length = c < 0x80 ? 0 : PrintableSequence(text, i)) {
            to.append(text.substr(i, length));
            i += length;
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            to += escaped;
            // Steps one byte even after a refused sequence, so C2 85 comes out as "\xC2\x85".
            ++i;
        }
    }
}

bool HasControlCharacters(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (Control(c))
            return true;
        // C1 as UTF-8: C2 80 to C2 9F.
        if (c == 0xC2 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9F)
                return true;
        }
    }
    return false;
}

} // namespace platform
