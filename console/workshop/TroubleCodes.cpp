#include "console/workshop/TroubleCodes.h"

#include "platform/HexText.h"

const std::array<TroubleCode, 21>& TroubleCodeTable() {
    using P = DiagnosiPage;
    static const std::array<TroubleCode, 21> table = {{
        {P::Sensori, 1, "P0118", 2, 163},     {P::Sensori, 2, "P0119", 3, 164},
        {P::Sensori, 3, "P0105", 0, 170},     {P::Sensori, 4, "P0122", 4, 171},
        {P::Sensori, 5, "P0123", 5, 172},     {P::Sensori, 6, "P1501", 51, 190},
        {P::Sensori, 7, "P1502", 52, 191},    {P::Sensori, 8, "P0562", 26, 188},
        {P::Sensori, 9, "P0563", 27, 189},    {P::Attuatori, 1, "P1231", 40, 173},
        {P::Attuatori, 2, "P1232", 41, 174},  {P::Attuatori, 3, "P1552", 53, 175},
        {P::Attuatori, 4, "P1553", 54, 176},  {P::Attuatori, 5, "P1601", 55, 177},
        {P::Attuatori, 6, "P1602", 56, 178},  {P::Iniezione, 1, "P1201", 34, 179},
        {P::Iniezione, 2, "P1202", 35, 180},  {P::Iniezione, 3, "P1203", 36, 181},
        {P::Accensione, 1, "P1351", 43, 182}, {P::Accensione, 2, "P1352", 44, 183},
        {P::Accensione, 3, "P1353", 45, 184},
    }};
    return table;
}

bool FlagBitSet(const TroubleFlags& flags, int bit) {
    return (flags[static_cast<std::size_t>(bit / 8)] >> (bit % 8)) & 1;
}

TroubleFlags DecodeTroubleFlags(std::string_view flagDigits) {
    TroubleFlags flags{};
    for (std::size_t i = 0; i < flags.size(); ++i)
        flags[i] = static_cast<std::uint8_t>(ReadHexText(flagDigits.substr(2 * i, 2)));
    return flags;
}
