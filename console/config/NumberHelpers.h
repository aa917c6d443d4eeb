#pragma once

#include <string>

namespace console {

// Reads a number written with ',' or '.' and gives it back in the locale's own notation, so the
// locale-dependent text-to-float conversion accepts it on any locale. No leading number gives 0.
std::string ToLocalNumberText(const std::string& text);

// Halves round upwards (2.5 -> 3, -2.5 -> -2); NaN gives 0; results saturate at the type's limits.
int RoundToInt(double x);
unsigned RoundToUInt(double x);

} // namespace console
