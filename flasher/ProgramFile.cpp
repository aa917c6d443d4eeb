#include "flasher/ProgramFile.h"

#include "flasher/EFlashImage.h"
#include "flasher/LineSplitter.h"
#include "flasher/RecordArricchito.h"
#include "platform/files/RegularFile.h"

#include <array>
#include <cstring>

namespace flasher {

namespace {

// The error number comes in as an argument because building the message could change errno.
[[noreturn]] void Refuse(const char* what, const std::string& path, int error) {
    throw EFlashImage(std::string(what) + " file \"" + path + "\": " + std::strerror(error));
}

} // namespace

bool ForEachProgramLine(const std::string& path, std::uintmax_t limit,
                        const std::function<void(std::string_view)>& line) {
    platform::RegularFile file(path);
    switch (file.Refused()) {
    case platform::RegularFile::Refusal::None:
        break;
    case platform::RegularFile::Refusal::Special:
        throw EFlashImage("File \"" + path + "\" is " + file.Kind() + ", not a regular file");
    case platform::RegularFile::Refusal::CannotOpen:
    case platform::RegularFile::Refusal::Folder:
        Refuse("Cannot open", path, file.Error());
    }
    if (file.Size() > limit)
        return false;

    LineSplitter lines(line);
    std::array<char, 64 * 1024> buffer;
    std::uintmax_t total = 0;
    for (;;) {
        const ssize_t got = file.Read(buffer.data(), buffer.size());
        if (got < 0)
            Refuse("Cannot read", path, file.Error());
        if (got == 0)
            break;
        total += static_cast<std::uintmax_t>(got);
        // The size said at the open is not a promise: the file may grow while it is read.
        if (total > limit)
            return false;
        lines.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    }
    lines.Finish();
    if (const std::size_t line = lines.TextAfterEnd(); line != 0)
        throw EFlashImage("File \"" + path + "\", line " + std::to_string(line) +
                          ": more follows the DOS end of file (0x1A)");
    return true;
}

std::vector<std::string> ReadProgramLines(const std::string& path) {
    std::vector<std::string> lines;
    // With the largest limit the result cannot be false, so it is not looked at.
    ForEachProgramLine(path, std::numeric_limits<std::uintmax_t>::max(),
                       [&lines](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

// Makes one record per line, so indexes match those of the lines; ParseDataRecords keeps data
// records only, and its indexes do not.
std::vector<Record> ParseRecords(const std::vector<std::string>& lines) {
    std::vector<Record> records;
    records.reserve(lines.size());
    for (const std::string& line : lines) {
        records.emplace_back(line);
    }
    return records;
}

std::vector<Record> ParseDataRecords(const ProgramLines& lines) {
    std::vector<Record> records;
    for (std::size_t i = 0; i < lines.Size(); ++i) {
        RecordArricchito record(lines[i]);
        if (record.Kind() == Record::KindData)
            records.push_back(std::move(record));
    }
    return records;
}

} // namespace flasher
