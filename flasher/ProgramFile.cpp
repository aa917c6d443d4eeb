#include "flasher/ProgramFile.h"

#include "flasher/EFlashImage.h"
#include "flasher/RecordArricchito.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace flasher {

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

[[noreturn]] void Refuse(const char* what, const std::string& path, int error) {
    throw EFlashImage(std::string(what) + " file \"" + path + "\": " + std::strerror(error));
}

// What a file that is neither a regular file nor a folder is, for its refusal.
const char* SpecialKind(mode_t mode) {
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "a special file";
}

[[noreturn]] void RefuseSpecial(const std::string& path, mode_t mode) {
    throw EFlashImage("File \"" + path + "\" is " + SpecialKind(mode) + ", not a regular file");
}

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
// DOS's end of file: nothing after it belongs to the file.
constexpr char EndOfFile = '\x1A';

} // namespace

bool ForEachProgramLine(const std::string& path, std::uintmax_t limit,
                        const std::function<void(std::string_view)>& line) {
    // Without O_NONBLOCK a FIFO with no writer would hold the open forever; a regular file
    // reads the same either way.
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat info {};
    if (file.Get() < 0) {
        const int error = errno;
        // A socket does not open at all; say what it is rather than ENXIO's text.
        if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))
            RefuseSpecial(path, info.st_mode);
        Refuse("Cannot open", path, error);
    }
    if (::fstat(file.Get(), &info) != 0)
        Refuse("Cannot open", path, errno);
    // A folder opens on Linux but cannot be read as a file.
    if (S_ISDIR(info.st_mode))
        Refuse("Cannot open", path, EISDIR);
    if (!S_ISREG(info.st_mode))
        RefuseSpecial(path, info.st_mode);
    if (static_cast<std::uintmax_t>(info.st_size) > limit)
        return false;
    const int flags = ::fcntl(file.Get(), F_GETFL);
    if (flags < 0 || ::fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        Refuse("Cannot read", path, errno);

    // The first line loses a UTF-8 byte-order mark, and stays line 1.
    bool first = true;
    const auto deliver = [&](std::string_view text) {
        if (first && text.substr(0, ByteOrderMark.size()) == ByteOrderMark)
            text.remove_prefix(ByteOrderMark.size());
        first = false;
        line(text);
    };

    std::array<char, 64 * 1024> buffer;
    std::string pending; // the start of a line that goes on in the next piece
    bool afterCr = false;
    std::uintmax_t total = 0;
    for (;;) {
        const ssize_t got = ::read(file.Get(), buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            Refuse("Cannot read", path, errno);
        }
        if (got == 0)
            break;
        total += static_cast<std::uintmax_t>(got);
        // The size said at the open is not a promise: the file may grow while it is read.
        if (total > limit)
            return false;
        std::string_view piece(buffer.data(), static_cast<std::size_t>(got));
        const std::size_t endOfFile = piece.find(EndOfFile);
        if (endOfFile != std::string_view::npos)
            piece = piece.substr(0, endOfFile);
        std::size_t start = 0;
        // The LF of a CR LF split between two pieces.
        if (afterCr && !piece.empty() && piece.front() == '\n')
            start = 1;
        afterCr = false;
        for (std::size_t i = start; i < piece.size(); ++i) {
            if (piece[i] != '\r' && piece[i] != '\n')
                continue;
            const std::string_view tail = piece.substr(start, i - start);
            if (pending.empty()) {
                deliver(tail);
            } else {
                pending.append(tail);
                deliver(pending);
                pending.clear();
            }
            if (piece[i] == '\r') {
                if (i + 1 == piece.size())
                    afterCr = true;
                else if (piece[i + 1] == '\n')
                    ++i;
            }
            start = i + 1;
        }
        pending.append(piece.substr(start));
        if (endOfFile != std::string_view::npos)
            break;
    }
    if (!pending.empty())
        deliver(pending);
    return true;
}

std::vector<std::string> ReadProgramLines(const std::string& path) {
    std::vector<std::string> lines;
    ForEachProgramLine(path, std::numeric_limits<std::uintmax_t>::max(),
                       [&lines](std::string_view line) { lines.emplace_back(line); });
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
