#pragma once

#include "console/live/PacchettoCons.h"

#include <memory>
#include <string>
#include <vector>

using namespace console;
using namespace platform;

// A packet of unsigned 8-bit quantities with the given names, in this order, and the given
// shown flags (all shown when `shown` is empty).
inline std::unique_ptr<PacchettoCons> MakePacket(const std::vector<std::string>& names,
                                                 const std::vector<int>& shown = {}) {
    const std::size_t n = names.size();
    std::vector<int> positions;
    for (std::size_t i = 0; i < n; ++i)
        positions.push_back(static_cast<int>(i) + 1);
    auto packet = std::make_unique<PacchettoCons>(
        std::vector<std::uint8_t>(n, 0), std::vector<double>(n, 0), names,
        std::vector<double>(n, 0), std::vector<double>(n, 255), positions, std::vector<int>(n, 0));
    for (std::size_t i = 0; i < shown.size(); ++i)
        if (!shown[i])
            packet->Hide(static_cast<int>(i));
    return packet;
}

// Names "Q0", "Q1", ... for `count` quantities.
inline std::vector<std::string> Names(int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back("Q" + std::to_string(i));
    return names;
}
