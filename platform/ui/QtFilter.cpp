/*
 * Rewrites a '|' separated filter into Qt's form, a description with its patterns per pass.
 */
#include "platform/ui/QtFilter.h"

namespace platform {

std::string QtFilter(const std::string& filter) {
    std::string out;
    std::size_t at = 0;
    while (at <= filter.size()) {
        const auto bar = filter.find('|', at);
        const std::string description = filter.substr(at, bar - at);
        std::string patterns;
        if (bar != std::string::npos) {
            const auto next = filter.find('|', bar + 1);
            // Without a further '|' the count wraps to a huge value, and substr stops at the
            // string's end.
            patterns = filter.substr(bar + 1, next - bar - 1);
            // One past the size ends the loop, whose condition admits the size itself.
            at = next == std::string::npos ? filter.size() + 1 : next + 1;
        } else {
            at = filter.size() + 1;
        }
        for (char& c : patterns)
            if (c == ';')
                c = ' ';
        if (!out.empty())
            out += ";;";
        out += patterns.empty() ? description : description + " (" + patterns + ")";
    }
    return out;
}

} // namespace platform
