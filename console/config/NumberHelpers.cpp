/*
 * Turns number text into the locale's notation and rounds doubles to integers without overflow.
 * Reading is done in a fixed "C" locale, and both rounding functions share one half-up step and
 * then clamp.
 */
#include "console/config/NumberHelpers.h"

#include "platform/Convert.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace console {

using namespace platform;

namespace {

// strtod in the "C" locale: the program's own locale may use ',' as its decimal point.
double CText2Double(const char* text) {
    // Made once, at the first call, and kept for the life of the process.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return strtod_l(text, nullptr, c);
}

double RoundHalfUp(double x) {
    // For -2.5, floor gives -3 and the difference is 0.5, so the result is -2.
    const double whole = std::floor(x);
    return x - whole >= 0.5 ? whole + 1 : whole;
}

} // namespace

std::string ToLocalNumberText(const std::string& text) {
    std::string plain = text;
    const size_t comma = plain.find(',');
    if (comma != std::string::npos)
        plain[comma] = '.';
    return FloatToStr(CText2Double(plain.c_str()));
}

int RoundToInt(double x) {
    if (x == 0 || std::isnan(x))
        return 0;
    const double r = RoundHalfUp(x);
    // The limits are tested before the cast, because converting an out-of-range double to int is
    // undefined.
    if (r >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (r <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(r);
}

unsigned RoundToUInt(double x) {
    // Written as a negation so that NaN, too, gives 0.
    if (!(x > 0))
        return 0;
    const double r = RoundHalfUp(x);
    if (r >= static_cast<double>(UINT_MAX))
        return UINT_MAX;
    return static_cast<unsigned>(r);
}

} // namespace console
