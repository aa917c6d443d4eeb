#pragma once

#include <chrono>
#include <string_view>

namespace platform {

// How much shorter than described the ports wait out their time-outs: a factor in (0, 1],
// taken from DRAVINA_TEST_TIME_SCALE so that tests on a silent line need not sit through the
// full waits. Unset, empty, not a number or outside (0, 1]: 1, the described waits.
class TimeScale {
public:
    static constexpr const char* kVariable = "DRAVINA_TEST_TIME_SCALE";

    // The factor a setting's text gives.
    static double Parse(std::string_view text);
    // The factor in this process's environment, read at each call.
    static double FromEnvironment();
    // `wait` times `factor`, rounded up to whole milliseconds: a time-out never becomes none.
    static std::chrono::milliseconds Scaled(std::chrono::milliseconds wait, double factor);
};

} // namespace platform
