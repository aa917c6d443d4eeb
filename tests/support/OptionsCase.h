#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// The arguments of a command-line case as one line, for the trace.
inline std::string ArgsLine(const std::vector<std::string>& args) {
    std::string line;
    for (const std::string& arg : args)
        line += " " + arg;
    return line;
}

// With an expected error: that the arguments are refused with exactly that text. Without one:
// the options read, for the case's own checks.
template <class Options>
std::optional<Options> ParsedOrRefused(Options (*parse)(const std::vector<std::string>&),
                                       const std::vector<std::string>& args,
                                       const std::string& error) {
    if (error.empty())
        return parse(args);
    try {
        parse(args);
        ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& refused) {
        EXPECT_EQ(refused.what(), error);
    }
    return std::nullopt;
}
