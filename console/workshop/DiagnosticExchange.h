#pragma once

#include "console/workshop/TroubleCodes.h"

#include <cstdint>
#include <optional>

namespace console {

class ComPort;

// The diagnostics dialog's two commands on the ECU's diagnostic block.
class DiagnosticExchange {
public:
    static constexpr std::uint32_t kBlockAddress = 0x00020000;
    static constexpr int kBlockSize = 24;
    // Bytes 0-7 of the block are the ECU's own; the flags follow.
    static constexpr int kFlagsOffset = 8;

    // The flags of the block, or none after 5 failed tries.
    static std::optional<TroubleFlags> ReadFlags(ComPort& port);
    // Writes the single byte 00 at the block, which makes the ECU clear its codes.
    static bool Clear(ComPort& port);
};

} // namespace console
