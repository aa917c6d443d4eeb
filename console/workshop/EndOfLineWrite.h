#pragma once

#include "console/workshop/EndOfLineBlock.h"

#include <optional>
#include <string>
#include <vector>

namespace console {

class ComPort;

// The end-of-line block written whole and read back, to see that the ECU kept what it took.
struct EndOfLineWrite {
    enum class Result {
        // The write failed after its tries: the ECU may hold the block as it was.
        NotWritten,
        // The ECU took the block, but the read that follows failed.
        NotReadBack,
        // The block read back differs from the one written in `differing` (field keys).
        Differs,
        Kept,
    };

    Result result = Result::NotWritten;
    std::optional<EndOfLineBlock> readBack;
    std::vector<std::string> differing;

    static EndOfLineWrite WriteAndVerify(ComPort& port, const EndOfLineBlock& block);
};

} // namespace console
