#pragma once

#include <string>
#include <string_view>

namespace platform {

// The framework's Trim: blanks and control characters (every byte up to ' ') off both ends.
std::string Trim(std::string_view text);

// The same with the caller's own set of bytes to drop.
std::string_view TrimWhere(std::string_view text, bool (*drop)(unsigned char));

} // namespace platform
