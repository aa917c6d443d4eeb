#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace console {

// How the end-of-line dialog shows the block's raw bytes and reads them back from its fields,
// with the locale's decimal separator both ways. Text that is not a number raises
// EConvertError.
class EndOfLineScales {
public:
    // CO minimum and injection total: raw x 1.992 / 255, three decimals.
    static std::string CoText(std::uint8_t raw);
    // The number x 255 / 1.992 to the nearest whole number, so every shown text gives back
    // its byte; a number beyond the scale's ends gives 0 or 255 rather than wrapping round.
    static std::uint8_t CoRaw(const std::string& text);
    // Idle offset: raw x 99.45 / 255 - 49.92, two decimals.
    static std::string IdleText(std::uint8_t raw);
    // (The number + 49.92) x 255 / 99.45 to the nearest whole number, its low 8 bits.
    static std::uint8_t IdleRaw(const std::string& text);

    // The date in the locale's short format, or "00/00/0000" unless it names a calendar day
    // of the years 1 to 9998.
    static std::string DateText(int day, int month, int year);

    struct HourMeter {
        std::string hours;
        std::string minutes;
    };
    // A count of minutes as whole hours and the minutes left.
    static HourMeter HourMeterText(std::uint32_t minutes);

    // What an edit is rewritten to when it is left, or none when the typed text stays.
    // CO minimum: the ends of the scale. Injection total: 121 and below, 135 and above.
    // Idle offset: 115 and below give 115, above 140 gives 141.
    static std::optional<std::string> CoMinCheck(const std::string& text);
    static std::optional<std::string> InjectionTotalCheck(const std::string& text);
    static std::optional<std::string> IdleCheck(const std::string& text);
};

} // namespace console
