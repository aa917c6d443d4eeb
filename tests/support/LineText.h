#pragma once

#include <string>
#include <vector>

// Lines as a file holds them, each ended by `end`.
inline std::string LineText(const std::vector<std::string>& lines, const std::string& end = "\n") {
    std::string text;
    for (const std::string& line : lines)
        text += line + end;
    return text;
}
