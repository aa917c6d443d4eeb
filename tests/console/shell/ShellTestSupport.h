/*
 * Helpers for the shell tests: they validate an XML file through xmllint, build a console packet
 * of a given size, and list which of a packet's quantities are shown.
 */
#pragma once

#include "console/config/Appcfg.h"
#include "console/live/PacchettoCons.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

using namespace console;
using namespace platform;

// xmllint's verdict on a file against its own DTD: empty when it is valid.
inline std::string XmlLint(const std::string& file) {
    // The shell adds the exit status to the output, so a clean run gives exactly rc=0 and a
    // newline. A warning with status 0 still comes back as text. The path stands in single quotes
    // and must not contain one.
    const std::string command = "xmllint --valid --noout '" + file + "' 2>&1; echo rc=$?";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return "popen failed";
    std::string out;
    std::array<char, 4096> chunk{};
    while (size_t n = std::fread(chunk.data(), 1, chunk.size(), pipe))
        out.append(chunk.data(), n);
    ::pclose(pipe);
    return out == "rc=0\n" ? "" : out;
}

// A console packet of n one-byte quantities, all shown as built.
inline PacchettoCons PacketOf(int n) {
    std::vector<std::uint8_t> types(n, 0);
    std::vector<double> raws(n, 0), mins(n, 0), maxs(n, 100);
    std::vector<std::string> names;
    std::vector<int> positions, decimals(n, 0);
    for (int i = 0; i < n; ++i) {
        names.push_back("Q" + std::to_string(i));
        positions.push_back(i + 1);
    }
    return PacchettoCons(types, raws, names, mins, maxs, positions, decimals);
}

inline std::vector<int> ShownFlags(const PacchettoCons& packet) {
    std::vector<int> flags;
    for (int i = 0; i < packet.QuantityCount(); ++i)
        flags.push_back(packet.IsShown(i));
    return flags;
}
