#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace console {

// The 16 trouble-code flag bytes of the ECU's diagnostic block; bit n is bit n mod 8 of byte
// n div 8, bit 0 the least significant.
using TroubleFlags = std::array<std::uint8_t, 16>;

enum class DiagnosiPage { Sensori, Attuatori, Iniezione, Accensione };

struct TroubleCode {
    DiagnosiPage page;
    // Row of the page's grid; row 0 is the header.
    int row;
    const char* code;
    int flagBit;
    // Message number of the description.
    int description;
};

// The 21 trouble codes the diagnostics dialog shows, page by page in row order.
const std::array<TroubleCode, 21>& TroubleCodeTable();

bool FlagBitSet(const TroubleFlags& flags, int bit);

// The flags from the 32 hex digits that follow the 8 internal bytes of a diagnostic block
// reply; a character that is not a hex digit ends that byte early.
TroubleFlags DecodeTroubleFlags(std::string_view flagDigits);

} // namespace console
