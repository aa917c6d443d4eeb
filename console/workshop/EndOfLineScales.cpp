/*
 * Converts raw block bytes to the texts of the dialog's fields and back, and decides what a field
 * is rewritten to on leaving it. The checks go through the same raw conversion as a write would,
 * so limits are compared in whole raw steps, not in decimals. A replacement text is made from the
 * limit's raw byte and so reads back as that byte.
 */
#include "console/workshop/EndOfLineScales.h"

#include "platform/Convert.h"

#include <chrono>
#include <cmath>

namespace console {

using namespace platform;

namespace {

constexpr double kCoFullScale = 1.992;
constexpr double kIdleSpan = 99.45;
constexpr double kIdleZero = 49.92;
constexpr double kRawSpan = 255.0;

constexpr std::uint8_t kInjectionLow = 121;
constexpr std::uint8_t kInjectionHigh = 135;
constexpr std::uint8_t kIdleLow = 115;
constexpr std::uint8_t kIdleHigh = 140;

// The remainder of fmod keeps the sign of its input, so a negative one is lifted by 256: -1 gives
// 255, and 257 gives 1.
std::uint8_t LowByte(double whole) {
    double low = std::fmod(whole, 256.0);
    if (low < 0)
        low += 256.0;
    return static_cast<std::uint8_t>(low);
}

} // namespace

std::string EndOfLineScales::CoText(std::uint8_t raw) {
    return FloatToStrF(raw * kCoFullScale / kRawSpan, FloatFormat::Fixed, 4, 3);
}

// A shown text carries fewer decimals than a raw step is wide, so the nearest whole number is
// the byte that was shown; truncating would give the byte below for every text that was rounded
// down (0.023, shown for raw 3, would come back as 2).
std::uint8_t EndOfLineScales::CoRaw(const std::string& text) {
    const double raw = std::round(StrToFloat(text) * kRawSpan / kCoFullScale);
    // Put as a negation so that NaN, which fails every comparison, gives 0 too.
    if (!(raw > 0))
        return 0;
    if (raw > 255)
        return 255;
    return static_cast<std::uint8_t>(raw);
}

// Raw 128 is the zero point: 128 x 99.45 / 255 is 49.92, shown as 0.00.
std::string EndOfLineScales::IdleText(std::uint8_t raw) {
    return FloatToStrF(raw * kIdleSpan / kRawSpan - kIdleZero, FloatFormat::Fixed, 4, 2);
}

std::uint8_t EndOfLineScales::IdleRaw(const std::string& text) {
    const double raw = std::round((StrToFloat(text) + kIdleZero) * kRawSpan / kIdleSpan);
    // An infinite or NaN value has no low byte, and casting one to an integer would be undefined.
    return std::isfinite(raw) ? LowByte(raw) : 0;
}

std::string EndOfLineScales::DateText(int day, int month, int year) {
    constexpr const char* kNoDate = "00/00/0000";
    if (day < 1 || day > 31 || month < 1 || month > 12 || year < 1 || year > 9998)
        return kNoDate;
    const std::chrono::year_month_day date{std::chrono::year(year),
                                           std::chrono::month(static_cast<unsigned>(month)),
                                           std::chrono::day(static_cast<unsigned>(day))};
    // The range test lets through days such as 31 April; ok() turns those away.
    return date.ok() ? DateToStr(date) : kNoDate;
}

EndOfLineScales::HourMeter EndOfLineScales::HourMeterText(std::uint32_t minutes) {
    constexpr std::uint32_t kPlainFrom = 10000;
    // For example, 125 minutes show as 2 hours and 5 minutes.
    const std::uint32_t hours = minutes / 60;
    HourMeter shown;
    // Four significant digits would put 10000 hours and more in exponent form.
    shown.hours =
        hours >= kPlainFrom ? std::to_string(hours) : FloatToStrF(hours, FloatFormat::Fixed, 4, 0);
    shown.minutes = FloatToStrF(minutes % 60, FloatFormat::Fixed, 4, 0);
    return shown;
}

std::optional<std::string> EndOfLineScales::CoMinCheck(const std::string& text) {
    const auto raw = CoRaw(text);
    if (raw == 0 || raw == 255)
        return CoText(raw);
    return std::nullopt;
}

std::optional<std::string> EndOfLineScales::InjectionTotalCheck(const std::string& text) {
    const auto raw = CoRaw(text);
    if (raw <= kInjectionLow)
        return CoText(kInjectionLow);
    if (raw >= kInjectionHigh)
        return CoText(kInjectionHigh);
    return std::nullopt;
}

std::optional<std::string> EndOfLineScales::IdleCheck(const std::string& text) {
    const auto raw = IdleRaw(text);
    if (raw <= kIdleLow)
        return IdleText(kIdleLow);
    // Raw 140 still stays as typed; from 141 on the text becomes that of 141, which is 5.07.
    if (raw > kIdleHigh)
        return IdleText(kIdleHigh + 1);
    return std::nullopt;
}

} // namespace console
