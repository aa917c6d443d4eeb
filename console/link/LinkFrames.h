#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace console {

// Checksum of an ECU frame: the sum of the bytes before it, each unsigned, modulo 256.
std::uint8_t FrameChecksum(const char* bytes, std::size_t count);
inline std::uint8_t FrameChecksum(const std::string& bytes) {
    return FrameChecksum(bytes.data(), bytes.size());
}
// True when the last of `count` bytes is the checksum of the ones before it.
bool ChecksumCloses(const char* bytes, std::size_t count);

// 0-9 give '0'-'9', 10-15 give 'A'-'F', anything above gives '?'.
char NibbleToDigit(unsigned nibble);
// '0'-'9' and 'A'-'F' give 0-15; anything else, lower case included, gives 1000 so that a byte
// built from it exceeds 255.
unsigned DigitToNibble(char digit);

// Appends `digits` upper-case hex digits of value, most significant first.
void AppendHex(std::string& text, std::uint32_t value, int digits);

// The frame followed by its checksum.
std::string WithChecksum(std::string frame);
// ':' 'R', the address, the count, the checksum.
std::string ReadBlockFrame(std::uint32_t address, int count);
// ':' 'W', the address, the count, each byte as two hex digits, the checksum.
std::string WriteBlockFrame(std::uint32_t address, std::span<const std::uint8_t> bytes);

} // namespace console
