#include "tools/ecusim/ExpectedKernel.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <stdexcept>

namespace ecusim {

namespace {

int Nibble(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The line's bytes after "Sn", from the count to the checksum; throws the reason.
std::vector<std::uint8_t> LineBytes(const std::string& line) {
    if (line.size() % 2 != 0)
        throw std::runtime_error("odd number of hex digits");
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 2; i < line.size(); i += 2) {
        const int high = Nibble(line[i]), low = Nibble(line[i + 1]);
        if (high < 0 || low < 0)
            throw std::runtime_error("not hex");
        bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
    }
    if (bytes.empty() || bytes[0] + 1u != bytes.size())
        throw std::runtime_error("the count does not fit the line");
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i)
        sum = static_cast<std::uint8_t>(sum + bytes[i]);
    if (static_cast<std::uint8_t>(~sum) != bytes.back())
        throw std::runtime_error("bad checksum");
    return bytes;
}

std::vector<std::uint8_t> Collect(const std::vector<std::string>& lines, const std::string& name) {
    std::vector<std::uint8_t> kernel;
    std::optional<std::uint64_t> next;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        std::string line = lines[n];
        if (n == 0 && line.rfind("\xEF\xBB\xBF", 0) == 0)
            line.erase(0, 3);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\x1A'))
            line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos)
            continue;
        try {
            if (line.size() < 2 || line[0] != 'S' || line[1] < '0' || line[1] > '9')
                throw std::runtime_error("not an S-record");
            const std::vector<std::uint8_t> bytes = LineBytes(line);
            const int type = line[1] - '0';
            if (type < 1 || type > 3)
                continue;
            const std::size_t addressBytes = static_cast<std::size_t>(type) + 1;
            if (bytes.size() < addressBytes + 2)
                throw std::runtime_error("too short for its address");
            std::uint64_t address = 0;
            for (std::size_t i = 1; i <= addressBytes; ++i)
                address = address << 8 | bytes[i];
            if (next && address != *next)
                throw std::runtime_error("does not go on where the line before ended");
            const std::size_t length = bytes.size() - addressBytes - 2;
            kernel.insert(kernel.end(), bytes.begin() + 1 + static_cast<long>(addressBytes),
                          bytes.end() - 1);
            next = address + length;
        } catch (const std::runtime_error& error) {
            throw std::runtime_error("kernel file " + name + ", line " + std::to_string(n + 1) +
                                     ": " + error.what());
        }
    }
    if (kernel.empty())
        throw std::runtime_error("kernel file " + name + ": no data");
    // The boot mode takes the length in two bytes.
    if (kernel.size() > 0xFFFF)
        throw std::runtime_error("kernel file " + name + ": over 65535 bytes");
    return kernel;
}

} // namespace

std::vector<std::uint8_t> ExpectedKernel::FromFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("kernel file " + path + ": " + std::strerror(errno));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    if (in.bad())
        throw std::runtime_error("kernel file " + path + ": cannot be read");
    return Collect(lines, path);
}

std::vector<std::uint8_t> ExpectedKernel::FromLines(const std::vector<std::string>& lines,
                                                    const std::string& name) {
    return Collect(lines, name);
}

} // namespace ecusim
