/*
 * Builds the text frames sent to the ECU and checks the checksum of what comes back. A block frame
 * grows from left to right: head, hex digits, then one closing checksum byte, which must be added
 * last because it sums everything before it.
 */
#include "console/link/LinkFrames.h"

#include "console/link/LinkProtocol.h"

#include <utility>

namespace console {

std::uint8_t FrameChecksum(const char* bytes, std::size_t count) {
    unsigned sum = 0;
    // The cast keeps bytes above 127 from being added as negative values where char is signed. For
    // ":?" the sum is 58 + 63 = 121, which is 'y'.
    for (std::size_t i = 0; i < count; ++i)
        sum += static_cast<unsigned char>(bytes[i]);
    return static_cast<std::uint8_t>(sum & 0xFF);
}

bool ChecksumCloses(const char* bytes, std::size_t count) {
    // The count test comes first, so an empty buffer gives false instead of reading before its
    // start.
    return count > 0 &&
           static_cast<std::uint8_t>(bytes[count - 1]) == FrameChecksum(bytes, count - 1);
}

char NibbleToDigit(unsigned nibble) {
    if (nibble < 10)
        return static_cast<char>('0' + nibble);
    if (nibble < 16)
        return static_cast<char>('A' + nibble - 10);
    return '?';
}

unsigned DigitToNibble(char digit) {
    if (digit >= '0' && digit <= '9')
        return static_cast<unsigned>(digit - '0');
    if (digit >= 'A' && digit <= 'F')
        return static_cast<unsigned>(digit - 'A' + 10);
    return 1000;
}

void AppendHex(std::string& text, std::uint32_t value, int digits) {
    // Digits beyond the width are dropped without notice: 300 (0x12C) in two digits gives "2C".
    // The width must not exceed 8, since shifting a 32-bit value by 32 or more is undefined.
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        text += NibbleToDigit((value >> shift) & 0xF);
}

std::string WithChecksum(std::string frame) {
    frame += static_cast<char>(FrameChecksum(frame));
    return frame;
}

namespace {

std::string BlockFrameHead(char command, std::uint32_t address, std::uint32_t count) {
    std::string frame{LinkProtocol::kFrameStart, command};
    AppendHex(frame, address, LinkProtocol::kAddressDigits);
    AppendHex(frame, count, LinkProtocol::kCountDigits);
    return frame;
}

} // namespace

std::string ReadBlockFrame(std::uint32_t address, int count) {
    return WithChecksum(BlockFrameHead(LinkProtocol::kReadBlockCommand, address,
                                       static_cast<std::uint32_t>(count)));
}

std::string WriteBlockFrame(std::uint32_t address, std::span<const std::uint8_t> bytes) {
    std::string frame = BlockFrameHead(LinkProtocol::kWriteBlockCommand, address,
                                       static_cast<std::uint32_t>(bytes.size()));
    for (const auto byte : bytes)
        AppendHex(frame, byte, 2);
    return WithChecksum(std::move(frame));
}

} // namespace console
