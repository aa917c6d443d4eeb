/*
 * Holds the plot's span within its limits and lists the spans on offer.
 */
#include "console/trend/TrendSpan.h"

#include <algorithm>
#include <cmath>

namespace console {

const std::vector<int>& TrendSpan::Choices() {
    static const std::vector<int> choices = {10, 30, 60, 120, 300};
    return choices;
}

void TrendSpan::Set(double seconds) {
    // std::clamp would let NaN through, so the old span stays.
    if (std::isnan(seconds))
        return;
    seconds_ = std::clamp(seconds, kShortest, kLongest);
}

} // namespace console
