#pragma once

#include <cstdint>

namespace platform {

// Time-outs in milliseconds with the Windows meaning. A read of n bytes ends when n bytes came,
// when the gap between two bytes exceeds readInterval, or when readMultiplier * n +
// readConstant passed; a write of n bytes likewise with its multiplier and constant.
// A zero interval, or zero multiplier and constant, means no such limit.
struct PortTimeouts {
    std::uint32_t readInterval = 0;
    std::uint32_t readMultiplier = 0;
    std::uint32_t readConstant = 0;
    std::uint32_t writeMultiplier = 0;
    std::uint32_t writeConstant = 0;

    friend bool operator==(const PortTimeouts&, const PortTimeouts&) = default;
};

} // namespace platform
