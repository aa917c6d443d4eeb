#include "flasher/ProgramFile.h"

#include "flasher/EFlashImage.h"

#include <filesystem>
#include <fstream>
#include <iterator>

std::vector<std::string> ReadProgramLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A folder opens as a stream on Linux but reads as nothing.
    std::error_code ec;
    if (!in || std::filesystem::is_directory(path, ec)) {
        throw EFlashImage("Cannot open file \"" + path + "\"");
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        throw EFlashImage("Cannot open file \"" + path + "\"");
    }

    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            lines.push_back(text.substr(start, i - start));
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            start = i + 1;
        }
    }
    if (start < text.size()) {
        lines.push_back(text.substr(start));
    }
    return lines;
}

std::vector<Record> ParseRecords(const std::vector<std::string>& lines) {
    std::vector<Record> records;
    records.reserve(lines.size());
    for (const std::string& line : lines) {
        records.emplace_back(line);
    }
    return records;
}
