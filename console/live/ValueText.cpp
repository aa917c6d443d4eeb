#include "console/live/ValueText.h"

#include "console/live/PacchettoCons.h"
#include "console/live/Variabile.h"
#include "platform/Convert.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace console {

using namespace platform;

namespace {

// Shared by the value texts and the width estimate, so both use the same precision.
constexpr int kPrecision = 10;

std::string Formatted(double value, int decimals) {
    return FloatToStrF(value, FloatFormat::Fixed, kPrecision, decimals);
}

} // namespace

std::string ValueText(const PacchettoCons& packet, int i) {
    std::string text;
    AppendValueText(packet, i, text);
    return text;
}

// Needs i to be the index of a quantity.
void AppendValueText(const PacchettoCons& packet, int i, std::string& out) {
    AppendFixed(out, static_cast<double>(packet.QuantityAt(i)->Value()), kPrecision,
                packet.DecimalsAt(i));
}

double ShownValue(const PacchettoCons& packet, int i) {
    const double value = static_cast<double>(packet.QuantityAt(i)->Value());
    if (!std::isfinite(value))
        return std::numeric_limits<double>::quiet_NaN();
    // The text read back: the same rounding to ten digits, whatever the decimals.
    return StrToFloat(ValueText(packet, i));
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
    // For -40 to 120 this formats -120, which has both the sign and the three integer digits.
    std::string widest = Formatted(negative ? -magnitude : magnitude, decimals);
    // The ends are measured as well, so the result is never shorter than either.
    for (double end : {min, max}) {
        const std::string text = Formatted(end, decimals);
        if (text.size() > widest.size())
            widest = text;
    }
    return widest;
}

} // namespace console
