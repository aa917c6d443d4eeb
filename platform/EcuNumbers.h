#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The frame and engine numbers an ECU is known by, as its end-of-line block keeps them. A
// number that comes from elsewhere (a file, a command line) is held to the block's rule before
// it is written or kept: every listing and sheet shows it as it stands.
struct EcuNumbers {
    // The block's room for each number.
    static constexpr int kMaxBytes = 20;

    std::string frame;
    std::string engine;

    // What `text` would have to be to stand as such a number ("a text of at most 20 bytes",
    // "printable text, without control characters"); none when it is one.
    static std::optional<std::string> Wants(std::string_view text);
};

} // namespace platform
