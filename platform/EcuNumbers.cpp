#include "platform/EcuNumbers.h"

#include "platform/ControlText.h"

namespace platform {

std::optional<std::string> EcuNumbers::Wants(std::string_view text) {
    // A NUL would end the number early in the block.
    if (text.size() > static_cast<std::size_t>(kMaxBytes) ||
        text.find('\0') != std::string_view::npos)
        return "a text of at most " + std::to_string(kMaxBytes) + " bytes";
    if (HasControlCharacters(text))
        return "printable text, without control characters";
    return std::nullopt;
}

} // namespace platform
