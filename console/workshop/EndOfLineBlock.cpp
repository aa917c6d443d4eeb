/*
 * Converts the end-of-line block between the hex digits of a reply, the fields of the struct and
 * the bytes of a write. Decode and Encode share the offsets below, so both directions follow when
 * one changes. Offsets count bytes; Number doubles them to find the digits. Decode passes over
 * bytes 6 and 7 and the last four of the 60, which no field holds.
 */
#include "console/workshop/EndOfLineBlock.h"

#include "platform/HexText.h"

namespace console {

using namespace platform;

namespace {

constexpr int kFrameNumberAt = 8;
constexpr int kEngineNumberAt = 28;
constexpr int kDayAt = 48;
constexpr int kMonthAt = 49;
constexpr int kYearAt = 50;
constexpr int kMapIdAt = 52;
constexpr int kIdleAt = 54;

// Byte 50 with size 2 takes digits 100 to 103. The digits must reach the start offset, because
// substr throws beyond the end.
std::uint32_t Number(std::string_view digits, int byte, int size) {
    return ReadHexText(
        digits.substr(static_cast<std::size_t>(2 * byte), static_cast<std::size_t>(2 * size)));
}

std::uint8_t Byte(std::string_view digits, int byte) {
    return static_cast<std::uint8_t>(Number(digits, byte, 1));
}

std::string Text(std::string_view digits, int at) {
    std::string text;
    for (int i = 0; i < EndOfLineBlock::kNumberSize; ++i) {
        const auto c = Byte(digits, at + i);
        if (c == 0)
            break;
        text += static_cast<char>(c);
    }
    return text;
}

// Writes no terminator: a text shorter than 20 characters ends in NUL only because Encode starts
// from zeroed bytes.
template <std::size_t N>
void PutText(std::array<std::uint8_t, N>& bytes, int at, const std::string& text) {
    for (std::size_t i = 0; i < EndOfLineBlock::kNumberSize && i < text.size(); ++i)
        bytes[static_cast<std::size_t>(at) + i] = static_cast<std::uint8_t>(text[i]);
}

} // namespace

EndOfLineBlock EndOfLineBlock::Decode(std::string_view digits) {
    EndOfLineBlock block;
    block.throttleMin = Byte(digits, 0);
    block.throttleMax = Byte(digits, 1);
    block.coMin = {Byte(digits, 2), Byte(digits, 3)};
    block.injectionTotal = {Byte(digits, 4), Byte(digits, 5)};
    block.frameNumber = Text(digits, kFrameNumberAt);
    block.engineNumber = Text(digits, kEngineNumberAt);
    block.day = Byte(digits, kDayAt);
    block.month = Byte(digits, kMonthAt);
    block.year = static_cast<std::uint16_t>(Number(digits, kYearAt, 2));
    block.mapId = static_cast<std::uint16_t>(Number(digits, kMapIdAt, 2));
    block.idle = {Byte(digits, kIdleAt), Byte(digits, kIdleAt + 1)};
    return block;
}

std::array<std::uint8_t, EndOfLineBlock::kWriteSize> EndOfLineBlock::Encode() const {
    std::array<std::uint8_t, kWriteSize> bytes{};
    bytes[0] = throttleMin;
    bytes[1] = throttleMax;
    bytes[2] = coMin[0];
    bytes[3] = coMin[1];
    bytes[4] = injectionTotal[0];
    bytes[5] = injectionTotal[1];
    bytes[6] = 0x81;
    bytes[7] = 0x00;
    PutText(bytes, kFrameNumberAt, frameNumber);
    PutText(bytes, kEngineNumberAt, engineNumber);
    bytes[kDayAt] = day;
    bytes[kMonthAt] = month;
    // High byte first, as Decode expects: 2005 is 07D5 hex and goes out as 07, then D5.
    bytes[kYearAt] = static_cast<std::uint8_t>(year >> 8);
    bytes[kYearAt + 1] = static_cast<std::uint8_t>(year);
    bytes[kMapIdAt] = static_cast<std::uint8_t>(mapId >> 8);
    bytes[kMapIdAt + 1] = static_cast<std::uint8_t>(mapId);
    bytes[kIdleAt] = idle[0];
    bytes[kIdleAt + 1] = idle[1];
    return bytes;
}

} // namespace console
