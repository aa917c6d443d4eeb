/*
 * Keeps a user's copies of installed files current without overwriting edits, by comparing three
 * SHA-256 values: the copy as made, the copy now and the installed file now. The constructor loads
 * the manifest into entries_, Seeded and Adopt add to it, Update acts on it, and Save writes it
 * back. Changes to the records stay in memory, marked by changed_, until Save is called, so it has
 * to follow the others or the next run compares against old values.
 */
#include "console/shell/SeededFiles.h"

#include "platform/digest/Digest.h"
#include "platform/files/Files.h"
#include "platform/files/SafeFileWriter.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

namespace console {

using namespace platform;

namespace {

// A regular file that is no link: a copy the user replaced by a link is theirs.
bool PlainFile(const std::string& path) {
    // lstat looks at the link itself where stat would follow it, so a link fails S_ISREG even when
    // it leads to a regular file. A missing path fails as well.
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The whole file; false when it cannot be read.
bool ReadAll(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

} // namespace

std::string SeededFiles::CopyIn(const std::string& source, const std::string& target) {
    std::string bytes;
    if (!ReadAll(source, bytes))
        return std::strerror(errno != 0 ? errno : EIO);
    SafeFileWriter writer(target);
    if (writer.IsOpen() && writer.Write(bytes) && writer.Commit())
        return {};
    return std::strerror(writer.Error() != 0 ? writer.Error() : EIO);
}

SeededFiles::SeededFiles(std::string folder) : folder_(std::move(folder)) {
    std::string text;
    if (!ReadAll(folder_ + "/" + kManifest, text))
        return;
    known_ = true;
    // A line: NAME, the copy's SHA-256 and the SHA-256 last told about, separated by tabs.
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t first = line.find('\t');
        const size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
        // With fewer than two tabs or an empty name the line is skipped. "a.dvl<TAB>12ab<TAB>" is
        // accepted: the name a.dvl, the seeded hash 12ab, and nothing told yet.
        if (second == std::string::npos || first == 0)
            continue;
        entries_.push_back({line.substr(0, first), line.substr(first + 1, second - first - 1),
                            line.substr(second + 1)});
    }
}

SeededFiles::Entry* SeededFiles::Find(const std::string& name) {
    for (Entry& entry : entries_)
        if (entry.name == name)
            return &entry;
    return nullptr;
}

void SeededFiles::Seeded(const std::string& name, const std::string& source) {
    const std::string sha = Sha256HexOfFile(source);
    if (sha.empty())
        return;
    if (Entry* entry = Find(name))
        *entry = {name, sha, {}};
    else
        entries_.push_back({name, sha, {}});
    changed_ = true;
}

void SeededFiles::Adopt(const std::string& shipped) {
    std::error_code error;
    for (const auto& file : std::filesystem::directory_iterator(shipped, error)) {
        const std::string name = file.path().filename().string();
        const std::string copy = folder_ + "/" + name;
        if (Find(name) || !FileExists(file.path().string()) || !PlainFile(copy))
            continue;
        const std::string sha = Sha256HexOfFile(copy);
        // Two files that cannot be hashed would both give an empty text and pass as equal, hence
        // the first test. A copy that differs gets no entry, so Update, which walks the entries
        // alone, leaves it as it is.
        if (!sha.empty() && sha == Sha256HexOfFile(file.path().string())) {
            entries_.push_back({name, sha, {}});
            changed_ = true;
        }
    }
}

SeededFiles::Refresh SeededFiles::Update(const std::string& shipped) {
    Refresh refresh;
    for (Entry& entry : entries_) {
        const std::string installed = shipped + "/" + entry.name;
        const std::string copy = folder_ + "/" + entry.name;
        if (!FileExists(installed) || !PlainFile(copy))
            continue; // no longer installed, or removed or replaced by the user
        const std::string now = Sha256HexOfFile(installed);
        if (now.empty() || now == entry.seeded)
            continue;
        const std::string mine = Sha256HexOfFile(copy);
        // Say the entry holds A and the installed file is now B. A copy still at A is replaced, a
        // copy already at B only has its entry moved to B, and a copy at C is kept and named. If
        // the copying fails the entry stays at A, so the next Update tries again.
        if (mine == entry.seeded) {
            if (const std::string reason = CopyIn(installed, copy); !reason.empty()) {
                refresh.failed.push_back(copy + ": " + reason);
                continue;
            }
            refresh.replaced.push_back(copy);
            entry = {entry.name, now, {}};
            changed_ = true;
        } else if (mine == now) {
            entry = {entry.name, now, {}};
            changed_ = true;
        } else if (entry.told != now) {
            refresh.keptEdited.push_back(copy);
            // Remembering B here keeps later runs silent until the installed file changes once
            // more.
            entry.told = now;
            changed_ = true;
        }
    }
    return refresh;
}

std::string SeededFiles::Save() {
    if (!changed_)
        return {};
    std::string text;
    for (const Entry& entry : entries_)
        text += entry.name + "\t" + entry.seeded + "\t" + entry.told + "\n";
    SafeFileWriter writer(folder_ + "/" + kManifest);
    if (writer.IsOpen() && writer.Write(text) && writer.Commit()) {
        // Cleared after the commit alone, so a failed Save can be repeated.
        changed_ = false;
        known_ = true;
        return {};
    }
    return std::strerror(writer.Error() != 0 ? writer.Error() : EIO);
}

} // namespace console
