#pragma once

#include <regex>
#include <sstream>
#include <string>
#include <vector>

// Lines as a file holds them, each ended by `end`.
inline std::string LineText(const std::vector<std::string>& lines, const std::string& end = "\n") {
    std::string text;
    for (const std::string& line : lines)
        text += line + end;
    return text;
}

// Whether a line of `text` is `pattern` (a regular expression), blanks around it aside: a line
// of a PDF read back as text, say.
inline bool HasLine(const std::string& text, const std::string& pattern) {
    const std::regex line("\\s*" + pattern + "\\s*");
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        if (std::regex_match(l, line))
            return true;
    return false;
}
