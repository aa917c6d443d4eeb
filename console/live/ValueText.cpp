#include "console/live/ValueText.h"

#include "console/live/PacchettoCons.h"
#include "console/live/Variabile.h"
#include "platform/Convert.h"
#include "platform/FormatSettings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace console {

using namespace platform;

namespace {

constexpr int kPrecision = 10;
constexpr int kMaxDigits = 18;

std::string Formatted(double value, int decimals) {
    return FloatToStrF(value, FloatFormat::Fixed, kPrecision, decimals);
}

// Significant decimal digits with the place of the decimal point relative to the first one,
// rounded step by step half away from zero exactly as the general converter rounds them.
struct Digits {
    char digit[kMaxDigits + 2];
    int count;
    int point;

    void RoundTo(int keep) {
        if (keep >= count)
            return;
        const bool up = keep >= 0 && digit[keep] >= '5';
        count = std::max(keep, 0);
        if (up) {
            int i = keep - 1;
            for (; i >= 0 && digit[i] == '9'; --i)
                digit[i] = '0';
            if (i >= 0) {
                ++digit[i];
            } else {
                std::memmove(digit + 1, digit, static_cast<std::size_t>(count));
                digit[0] = '1';
                ++count;
                ++point;
            }
        }
        while (count > 0 && digit[count - 1] == '0')
            --count;
        if (count == 0) {
            digit[0] = '0';
            count = 1;
            point = 1;
        }
    }
    bool IsZero() const {
        for (int k = 0; k < count; ++k)
            if (digit[k] != '0')
                return false;
        return true;
    }
    char At(int k) const { return k >= 0 && k < count ? digit[k] : '0'; }
};

} // namespace

void AppendFixedText(double value, int precision, int digits, std::string& out) {
    if (!std::isfinite(value)) {
        out += FloatToStrF(value, FloatFormat::Fixed, precision, digits);
        return;
    }
    precision = std::clamp(precision, 1, kMaxDigits);
    digits = std::clamp(digits, 0, kMaxDigits);
    Digits d{};
    if (value == 0) {
        d.digit[0] = '0';
        d.count = 1;
        d.point = 1;
    } else {
        // 18 significant digits, correctly rounded: "d.ddddddddddddddddde+x".
        char text[40];
        const auto end = std::to_chars(text, text + sizeof text, std::fabs(value),
                                       std::chars_format::scientific, kMaxDigits - 1)
                             .ptr;
        d.digit[0] = text[0];
        std::memcpy(d.digit + 1, text + 2, kMaxDigits - 1);
        d.count = kMaxDigits;
        int exponent = 0;
        std::from_chars(text + kMaxDigits + 2 + (text[kMaxDigits + 2] == '+'), end, exponent);
        d.point = exponent + 1;
    }
    d.RoundTo(precision);
    if (!d.IsZero() && d.point > precision) {
        out += FloatToStrF(value, FloatFormat::Fixed, precision, digits);
        return;
    }
    d.RoundTo(d.point + digits);
    if (value < 0 && !d.IsZero())
        out += '-';
    if (d.point <= 0)
        out += '0';
    for (int k = 0; k < d.point; ++k)
        out += d.At(k);
    if (digits > 0) {
        out += Formats().decimalSeparator;
        for (int j = 0; j < digits; ++j)
            out += d.At(d.point + j);
    }
}

std::string ValueText(const PacchettoCons& packet, int i) {
    std::string text;
    AppendValueText(packet, i, text);
    return text;
}

void AppendValueText(const PacchettoCons& packet, int i, std::string& out) {
    AppendFixedText(static_cast<double>(packet.QuantityAt(i)->Value()), kPrecision,
                    packet.DecimalsAt(i), out);
}

std::string WidestValueText(const PacchettoCons& packet, int i) {
    const Variabile* quantity = packet.QuantityAt(i);
    if (!quantity)
        return {};
    const int decimals = packet.DecimalsAt(i);
    const double min = quantity->Min();
    const double max = quantity->Max();
    // Every value lies between min and max: none has more integer digits than the larger
    // magnitude, and a sign only when one end is negative.
    const double magnitude = std::max(std::fabs(min), std::fabs(max));
    const bool negative = min < 0 || max < 0;
    std::string widest = Formatted(negative ? -magnitude : magnitude, decimals);
    for (double end : {min, max}) {
        const std::string text = Formatted(end, decimals);
        if (text.size() > widest.size())
            widest = text;
    }
    return widest;
}

} // namespace console
