/*
 * Orders the two bounds once, so that clamping and the axis can rely on low not exceeding high.
 */
#include "console/trend/TrendRange.h"

#include <algorithm>
#include <cmath>

namespace console {

TrendRange::TrendRange(double min, double max)
    : low_(std::min(min, max)), high_(std::max(min, max)) {}

double TrendRange::Clamp(double value) const {
    return std::clamp(value, low_, high_);
}

// Both bounds at 50 give an axis from 0 to 100.
double TrendRange::AxisLow() const {
    return high_ > low_ ? low_ : low_ - std::max(1.0, std::fabs(low_));
}

double TrendRange::AxisHigh() const {
    return high_ > low_ ? high_ : high_ + std::max(1.0, std::fabs(high_));
}

} // namespace console
