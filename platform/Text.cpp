/*
 * Trims text by narrowing a view from both ends; Trim copies the result, while TrimWhere's view
 * points into the caller's text.
 */
#include "platform/Text.h"

namespace platform {

namespace {

bool BlankOrControl(unsigned char c) {
    return c <= ' ';
}

} // namespace

std::string Trim(std::string_view text) {
    return std::string(TrimWhere(text, BlankOrControl));
}

std::string_view TrimWhere(std::string_view text, bool (*drop)(unsigned char)) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && drop(static_cast<unsigned char>(text[begin])))
        ++begin;
    // Stopping at begin leaves an all-dropped text empty.
    while (end > begin && drop(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

} // namespace platform
