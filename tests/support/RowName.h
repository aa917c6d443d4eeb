#pragma once

#include <cctype>
#include <string>
#include <string_view>

// A row's description as a test name: "one stray byte before" becomes "OneStrayByteBefore";
// what is neither a letter nor a digit only parts the words.
inline std::string RowName(std::string_view what) {
    std::string name;
    bool wordStart = true;
    for (const char c : what) {
        const auto u = static_cast<unsigned char>(c);
        if (!std::isalnum(u)) {
            wordStart = true;
            continue;
        }
        name += wordStart ? static_cast<char>(std::toupper(u)) : c;
        wordStart = false;
    }
    return name;
}
