/*
 * Reads a factor from the environment that shortens waits; 1 leaves them unchanged.
 */
#include "platform/serial/TimeScale.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace platform {

double TimeScale::Parse(std::string_view text) {
    double factor = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, factor);
    // The check on `at` rejects trailing text such as "0.5x"; NaN needs isfinite because it passes
    // both comparisons.
    if (error != std::errc() || at != end || !std::isfinite(factor) || factor <= 0 || factor > 1)
        return 1;
    return factor;
}

double TimeScale::FromEnvironment() {
    const char* text = std::getenv(kVariable);
    return text ? Parse(text) : 1;
}

std::chrono::milliseconds TimeScale::Scaled(std::chrono::milliseconds wait, double factor) {
    if (factor >= 1 || wait.count() <= 0)
        return wait;
    // 7 ms at 0.1 gives 0.7, which becomes 1 ms.
    return std::chrono::milliseconds(
        static_cast<std::chrono::milliseconds::rep>(std::ceil(wait.count() * factor)));
}

} // namespace platform
