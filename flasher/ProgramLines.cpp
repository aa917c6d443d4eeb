/*
 * Packs lines into one string and finds each again by the offsets where it and its predecessor
 * end.
 */
#include "flasher/ProgramLines.h"

#include "flasher/EFlashImage.h"

#include <limits>

namespace flasher {

ProgramLines::ProgramLines(const std::vector<std::string>& lines) {
    std::size_t characters = 0;
    for (const std::string& line : lines)
        characters += line.size();
    text_.reserve(characters);
    ends_.reserve(lines.size());
    for (const std::string& line : lines)
        Add(line);
}

void ProgramLines::Add(std::string_view line) {
    // Subtracting from the maximum cannot wrap, since text_ never grows past it.
    if (line.size() > std::numeric_limits<std::uint32_t>::max() - text_.size())
        throw EFlashImage("Program text over 4 GiB");
    text_.append(line);
    ends_.push_back(static_cast<std::uint32_t>(text_.size()));
}

std::string_view ProgramLines::operator[](std::size_t index) const {
    const std::size_t begin = index == 0 ? 0 : ends_[index - 1];
    return std::string_view(text_).substr(begin, ends_[index] - begin);
}

} // namespace flasher
