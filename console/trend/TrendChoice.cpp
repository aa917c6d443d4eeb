/*
 * Loads and saves the names of the plotted quantities and turns them into indices for a given
 * packet. An absent list and an empty one differ throughout: Load gives no value for the first and
 * an empty vector for the second, and Chosen then falls back to the defaults or plots nothing.
 * Saving no names is thus a choice of its own that survives a restart.
 */
#include "console/trend/TrendChoice.h"

#include "platform/files/RegularFile.h"
#include "platform/files/SafeFileWriter.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace console {

using namespace platform;

TrendChoice::TrendChoice(std::string startFolder)
    : path_(std::move(startFolder) + "/" + kFileName) {}

// A missing file leaves `refusal` as it was while other failures fill it, so a caller that passes
// an empty string can tell the two apart.
std::optional<std::vector<std::string>> TrendChoice::Load(std::string* refusal) const {
    const auto refuse = [&](const std::string& why) -> std::optional<std::vector<std::string>> {
        if (refusal)
            *refusal = path_ + ": " + why;
        return std::nullopt;
    };
    RegularFile in(path_);
    switch (in.Refused()) {
    case RegularFile::Refusal::None:
        break;
    case RegularFile::Refusal::CannotOpen:
        // No file: no choice was ever saved.
        if (in.Error() == ENOENT)
            return std::nullopt;
        return refuse(std::system_category().message(in.Error()));
    case RegularFile::Refusal::Folder:
        return refuse("it is a folder");
    case RegularFile::Refusal::Special:
        return refuse(std::string("it is ") + in.Kind());
    }
    // 511 names at 1024 + 2 bytes each come to 524286 bytes.
    constexpr std::size_t kMaxFileSize = kMaxNames * (kMaxLineLength + 2);
    if (in.Size() > kMaxFileSize)
        return refuse("too big: " + std::to_string(in.Size()) + " bytes; at most " +
                      std::to_string(kMaxFileSize));

    // Read a piece at a time, each line within its bound: a file that grows, or one without
    // line ends, costs no more than the names it may hold.
    std::vector<std::string> names;
    std::string line;
    std::size_t number = 1;
    // Returns why the file is refused, or an empty string to go on. Blank lines add no name but
    // are counted, so that the number in a message matches the file.
    const auto endLine = [&]() -> std::string {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty()) {
            if (names.size() == kMaxNames)
                return "line " + std::to_string(number) + ": more than " +
                       std::to_string(kMaxNames) + " names";
            names.push_back(std::move(line));
        }
        // Also gives the string a known state again after the move above.
        line.clear();
        ++number;
        return {};
    };
    char buffer[4096];
    for (;;) {
        const ssize_t got = in.Read(buffer, sizeof buffer);
        if (got < 0)
            return refuse(std::system_category().message(in.Error()));
        if (got == 0)
            break;
        for (ssize_t i = 0; i < got; ++i) {
            const char c = buffer[i];
            if (c == '\0')
                return refuse("line " + std::to_string(number) + ": a NUL byte");
            if (c == '\n') {
                if (std::string why = endLine(); !why.empty())
                    return refuse(why);
            } else if (line.size() == kMaxLineLength) {
                return refuse("line " + std::to_string(number) + ": longer than " +
                              std::to_string(kMaxLineLength) + " bytes");
            } else {
                line += c;
            }
        }
    }
    // The last line may lack its line end; after a final newline `line` is empty and no name is
    // added.
    if (std::string why = endLine(); !why.empty())
        return refuse(why);
    return names;
}

int TrendChoice::Save(const std::vector<std::string>& names) const {
    // A setting: the user's alone.
    SafeFileWriter writer(path_, 0600);
    for (const std::string& name : names)
        if (!writer.Write(name + "\n"))
            break;
    // A failure that left no error number is reported as 1, since 0 means saved.
    if (!writer.IsOpen() || !writer.Commit())
        return writer.Error() != 0 ? writer.Error() : 1;
    return 0;
}

std::vector<int> TrendChoice::Chosen(const std::vector<std::string>& names,
                                     const std::vector<bool>& shown,
                                     const std::optional<std::vector<std::string>>& kept) {
    std::vector<int> chosen;
    if (kept)
        for (std::size_t i = 0; i < names.size(); ++i)
            if (std::find(kept->begin(), kept->end(), names[i]) != kept->end())
                chosen.push_back(static_cast<int>(i));
    // Kept names that match nothing in this packet lead on to the defaults, but an empty list
    // stays empty.
    if (!chosen.empty() || (kept && kept->empty()))
        return chosen;
    // With `shown` true at 0, 2, 3, 5 and 6 this picks 0, 2, 3 and 5. Names beyond the end of
    // `shown` count as not shown.
    for (std::size_t i = 0; i < names.size() && chosen.size() < kFirstShown; ++i)
        if (i < shown.size() && shown[i])
            chosen.push_back(static_cast<int>(i));
    return chosen;
}

} // namespace console
