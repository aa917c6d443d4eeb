#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace flasher {

// The kept lines of a program file, end to end in one buffer: a line costs its characters and
// four bytes, however short it is.
class ProgramLines {
public:
    ProgramLines() = default;
    // Lines already in memory (the kernels, tests); implicit, so a list of lines can be given
    // wherever program lines are asked for.
    ProgramLines(const std::vector<std::string>& lines);

    void Add(std::string_view line);

    std::size_t Size() const { return ends_.size(); }
    bool Empty() const { return ends_.empty(); }
    std::string_view operator[](std::size_t index) const;

private:
    std::string text_;
    std::vector<std::uint32_t> ends_;
};

} // namespace flasher
