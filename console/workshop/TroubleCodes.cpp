/*
 * Decodes the diagnostic block's flag digits into bytes and ties single flag bits to codes, dialog
 * rows and message numbers. A table row names the bit to look at, and FlagBitSet tests it in what
 * DecodeTroubleFlags returns.
 */
#include "console/workshop/TroubleCodes.h"

#include "console/messages/MessageNumbers.h"
#include "platform/HexText.h"

namespace console {

using namespace platform;

const std::array<TroubleCode, 21>& TroubleCodeTable() {
    using P = DiagnosiPage;
    // Built on the first call and shared by reference afterwards. Flag bits do not follow row
    // order: the third row of Sensori has bit 0.
    static const std::array<TroubleCode, 21> table = {{
        {P::Sensori, 1, "P0118", 2, Msg::EngineTempHigh},
        {P::Sensori, 2, "P0119", 3, Msg::EngineTempIntermittent},
        {P::Sensori, 3, "P0105", 0, Msg::ManifoldPressureFault},
        {P::Sensori, 4, "P0122", 4, Msg::ThrottlePositionLow},
        {P::Sensori, 5, "P0123", 5, Msg::ThrottlePositionHigh},
        {P::Sensori, 6, "P1501", 51, Msg::AirTempLow},
        {P::Sensori, 7, "P1502", 52, Msg::AirTempHigh},
        {P::Sensori, 8, "P0562", 26, Msg::BatteryVoltageLow},
        {P::Sensori, 9, "P0563", 27, Msg::BatteryVoltageHigh},
        {P::Attuatori, 1, "P1231", 40, Msg::FuelPumpRelayOpen},
        {P::Attuatori, 2, "P1232", 41, Msg::FuelPumpRelayShort},
        {P::Attuatori, 3, "P1552", 53, Msg::IdleAirValveOpen},
        {P::Attuatori, 4, "P1553", 54, Msg::IdleAirValveShort},
        {P::Attuatori, 5, "P1601", 55, Msg::LambdaHeaterOpen},
        {P::Attuatori, 6, "P1602", 56, Msg::LambdaHeaterShort},
        {P::Iniezione, 1, "P1201", 34, Msg::Injector1Fault},
        {P::Iniezione, 2, "P1202", 35, Msg::Injector2Fault},
        {P::Iniezione, 3, "P1203", 36, Msg::Injector3Fault},
        {P::Accensione, 1, "P1351", 43, Msg::IgnitionCoil1Fault},
        {P::Accensione, 2, "P1352", 44, Msg::IgnitionCoil2Fault},
        {P::Accensione, 3, "P1353", 45, Msg::IgnitionCoil3Fault},
    }};
    return table;
}

bool FlagBitSet(const TroubleFlags& flags, int bit) {
    // Bit 51 is bit 3 of byte 6. The range is not checked, so bit must lie between 0 and 127.
    return (flags[static_cast<std::size_t>(bit / 8)] >> (bit % 8)) & 1;
}

TroubleFlags DecodeTroubleFlags(std::string_view flagDigits) {
    TroubleFlags flags{};
    // Byte i comes from digits 2i and 2i + 1; substr throws std::out_of_range if the text has
    // fewer than 30 characters.
    for (std::size_t i = 0; i < flags.size(); ++i)
        flags[i] = static_cast<std::uint8_t>(ReadHexText(flagDigits.substr(2 * i, 2)));
    return flags;
}

} // namespace console
