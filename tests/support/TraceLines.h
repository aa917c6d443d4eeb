#pragma once

#include "tests/support/TempFolder.h"

#include <cctype>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// A line of the serial trace or of ecusim's log, split: the time stamp and what follows it.
struct StampedLine {
    double ms = -1;
    std::string event;
};

inline std::vector<std::string> FileLines(const std::string& path) {
    std::vector<std::string> lines;
    std::istringstream in(ReadWholeFile(path));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The stamp must be milliseconds with three decimals; ms stays -1 when it is not.
inline StampedLine SplitStamp(const std::string& line) {
    StampedLine split;
    const auto space = line.find(' ');
    const std::string stamp = line.substr(0, space);
    const auto dot = stamp.find('.');
    if (space == std::string::npos || dot == std::string::npos || dot == 0 ||
        stamp.size() - dot != 4)
        return split;
    for (std::size_t i = 0; i < stamp.size(); ++i)
        if (i != dot && !std::isdigit(static_cast<unsigned char>(stamp[i])))
            return split;
    split.ms = std::strtod(stamp.c_str(), nullptr);
    split.event = line.substr(space + 1);
    return split;
}

// One line of bytes in a trace: "#N > HEX  |TEXT|" or "#N < nothing", with an optional note.
struct TraceBytes {
    int port = 0;
    char direction = 0;
    // The hex column as written, and the bytes it gives ('*' for each secret token).
    std::string hex;
    std::string bytes;
    std::string text;
    std::string note;
};

// The bytes of a hex column of pairs; nullopt when a token is neither a pair nor the secret.
inline std::optional<std::string> HexBytes(const std::string& hex) {
    std::string bytes;
    std::istringstream tokens(hex);
    for (std::string token; tokens >> token;) {
        if (token == "********") {
            bytes += '*';
            continue;
        }
        if (token.size() != 2 || !std::isxdigit(static_cast<unsigned char>(token[0])) ||
            !std::isxdigit(static_cast<unsigned char>(token[1])) || std::islower(token[0]) ||
            std::islower(token[1]))
            return std::nullopt;
        bytes += static_cast<char>(std::stoi(token, nullptr, 16));
    }
    return bytes;
}

inline std::optional<TraceBytes> BytesOf(const std::string& event) {
    TraceBytes line;
    if (event.size() < 5 || event[0] != '#')
        return std::nullopt;
    const auto space = event.find(' ');
    if (space == std::string::npos || space + 2 >= event.size())
        return std::nullopt;
    line.port = std::atoi(event.c_str() + 1);
    line.direction = event[space + 1];
    if ((line.direction != '>' && line.direction != '<') || event[space + 2] != ' ')
        return std::nullopt;
    std::string rest = event.substr(space + 3);
    if (rest.rfind("nothing", 0) == 0) {
        rest.erase(0, 7);
    } else {
        const auto bar = rest.find("  |");
        const auto end = rest.rfind('|');
        if (bar == std::string::npos || end <= bar + 2)
            return std::nullopt;
        line.hex = rest.substr(0, bar);
        line.text = rest.substr(bar + 3, end - bar - 3);
        const auto bytes = HexBytes(line.hex);
        if (!bytes)
            return std::nullopt;
        line.bytes = *bytes;
        rest.erase(0, end + 1);
    }
    if (!rest.empty()) {
        if (rest.rfind("  (", 0) != 0 || rest.back() != ')')
            return std::nullopt;
        line.note = rest.substr(2);
    }
    return line;
}

// The byte lines of a trace file, in order.
inline std::vector<TraceBytes> TracedBytes(const std::string& path) {
    std::vector<TraceBytes> lines;
    for (const std::string& line : FileLines(path))
        if (const auto bytes = BytesOf(SplitStamp(line).event))
            lines.push_back(*bytes);
    return lines;
}

// One line of ecusim's log: '<' received or '>' sent, and the bytes.
struct LoggedBytes {
    char direction = 0;
    std::string bytes;
};

// A line of ecusim's log, "MS < HEX" or "MS > HEX"; nullopt when it has another shape.
inline std::optional<LoggedBytes> EcusimLogLine(const std::string& line) {
    const StampedLine split = SplitStamp(line);
    if (split.ms < 0 || split.event.size() < 4 || split.event[1] != ' ' ||
        (split.event[0] != '<' && split.event[0] != '>'))
        return std::nullopt;
    const auto bytes = HexBytes(split.event.substr(2));
    if (!bytes || bytes->empty() || bytes->find('*') != std::string::npos ||
        split.event.size() != 1 + 3 * bytes->size())
        return std::nullopt;
    return LoggedBytes{split.event[0], *bytes};
}

// The log's lines, with consecutive lines of one direction joined: ecusim logs each read as it
// came, which splits a frame wherever the line did. A line of another shape goes to
// `malformed`.
inline std::vector<LoggedBytes> EcusimLogJoined(const std::string& path,
                                                std::vector<std::string>& malformed) {
    std::vector<LoggedBytes> joined;
    for (const std::string& line : FileLines(path)) {
        const auto logged = EcusimLogLine(line);
        if (!logged)
            malformed.push_back(line);
        else if (!joined.empty() && joined.back().direction == logged->direction)
            joined.back().bytes += logged->bytes;
        else
            joined.push_back(*logged);
    }
    return joined;
}
