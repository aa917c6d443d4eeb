#include "platform/production/RecordQueue.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

// A descriptor that closes itself.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int Get() const { return fd_; }
    bool Open() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Opens one of the queue's files without following a link, making it (0600, new, never where
// a link stands) when `make` is set and it is missing; refuses what is no regular file of this
// user's. `missing` tells a file that is simply not there.
Fd OpenOwn(const std::string& path, int flags, bool make, std::string& error,
           bool* missing = nullptr) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT && make)
            fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue; // made by another process meanwhile, or a link: opened as it is now
        if (fd < 0) {
            const int cause = errno;
            struct stat found {};
            if (cause == ELOOP)
                error = path + ": refused: it is a symbolic link";
            else if (cause == EACCES && ::lstat(path.c_str(), &found) == 0 &&
                     found.st_uid != ::geteuid())
                error = path + ": refused: it belongs to another user (uid " +
                        std::to_string(found.st_uid) + ")";
            else
                error = path + ": " + std::strerror(cause);
            errno = cause;
            if (missing)
                *missing = errno == ENOENT;
            return {};
        }
        Fd opened(fd);
        struct stat status {};
        if (::fstat(fd, &status) != 0) {
            error = path + ": " + std::strerror(errno);
            return {};
        }
        if (!S_ISREG(status.st_mode)) {
            error = path + ": refused: it is not a regular file";
            return {};
        }
        if (status.st_uid != ::geteuid()) {
            error = path + ": refused: it belongs to another user (uid " +
                    std::to_string(status.st_uid) + ")";
            return {};
        }
        return opened;
    }
    error = path + ": refused: it is a symbolic link";
    return {};
}

// Held while the queue file is appended to or sent; other processes wait for it.
class QueueLock {
public:
    explicit QueueLock(const std::string& queuePath) {
        std::error_code ignored;
        const std::filesystem::path folder = std::filesystem::path(queuePath).parent_path();
        if (!folder.empty())
            std::filesystem::create_directories(folder, ignored);
        fd_ = OpenOwn(queuePath + ".lock", O_RDWR, true, error_);
        if (!fd_.Open())
            return;
        while (::flock(fd_.Get(), LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    bool Held() const { return fd_.Open(); }
    const std::string& Error() const { return error_; }

private:
    Fd fd_;
    std::string error_;
};

bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The file's bytes; none for a missing file. False, with the reason, for one refused.
bool ReadOwn(const std::string& path, std::string& text, std::string& error) {
    text.clear();
    bool missing = false;
    const Fd fd = OpenOwn(path, O_RDONLY, false, error, &missing);
    if (!fd.Open()) {
        if (missing)
            error.clear();
        return missing;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = path + ": " + std::strerror(errno);
            return false;
        }
        if (n == 0)
            return true;
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

// Appends to `path`, making it; each piece whole, on disk before this returns.
bool AppendDurably(const std::string& path, const std::string& text, std::string& error) {
    const Fd fd = OpenOwn(path, O_RDWR | O_APPEND, true, error);
    if (!fd.Open())
        return false;
    // A line cut short by a crash must not swallow the next one.
    std::string piece = text;
    const off_t size = ::lseek(fd.Get(), 0, SEEK_END);
    char last = '\n';
    if (size > 0 && ::pread(fd.Get(), &last, 1, size - 1) != 1)
        last = '\n';
    if (last != '\n')
        piece.insert(piece.begin(), '\n');
    const bool written = WriteAll(fd.Get(), piece) && ::fsync(fd.Get()) == 0;
    if (!written)
        error = path + ": " + std::strerror(errno);
    return written;
}

struct Lines {
    // The latest line of each record, in the order the records first came.
    std::vector<ProductionRecord> records;
    std::string bad;
    int badCount = 0;
    std::string firstStore;
};

Lines Parse(const std::string& text) {
    Lines lines;
    std::map<std::string, std::size_t> at;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const bool whole = end != std::string::npos;
        if (!whole)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty())
            continue;
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(line));
        const auto record = whole && document.isObject()
                                ? ProductionRecord::FromJson(document.object())
                                : std::nullopt;
        if (!record) {
            lines.bad += line + "\n";
            ++lines.badCount;
            continue;
        }
        if (lines.firstStore.empty())
            lines.firstStore = document.object()["store"].toString().toStdString();
        const auto found = at.find(record->uuid);
        if (found == at.end()) {
            at.emplace(record->uuid, lines.records.size());
            lines.records.push_back(*record);
        } else if (!record->Started()) {
            // The end of an operation replaces its start; a start never replaces an end.
            lines.records[found->second] = *record;
        }
    }
    return lines;
}

std::string LineOf(const ProductionRecord& record, const std::string& store) {
    QJsonObject json = record.ToJson();
    if (!store.empty())
        json["store"] = QString::fromStdString(store);
    return QJsonDocument(json).toJson(QJsonDocument::Compact).toStdString() + "\n";
}

} // namespace

RecordQueue::RecordQueue(std::string path, std::string store)
    : path_(std::move(path)), store_(std::move(store)) {}

bool RecordQueue::Append(const ProductionRecord& record, std::string& error) {
    const QueueLock lock(path_);
    if (!lock.Held()) {
        error = lock.Error();
        return false;
    }
    return AppendDurably(path_, LineOf(record, store_), error);
}

RecordQueue::Sent
RecordQueue::Send(const std::function<void(const std::vector<ProductionRecord>&)>& send) {
    Sent sent;
    const QueueLock lock(path_);
    if (!lock.Held()) {
        sent.refused = lock.Error();
        return sent;
    }
    std::string text;
    if (!ReadOwn(path_, text, sent.refused))
        return sent;
    if (text.empty())
        return sent;
    const Lines lines = Parse(text);
    if (lines.badCount > 0) {
        std::string error;
        if (!AppendDurably(BadPath(), lines.bad, error)) {
            sent.refused = error;
            return sent;
        }
        sent.quarantined = lines.badCount;
        // Only the records stay, so that the lines moved are not moved again.
        std::string good;
        for (const ProductionRecord& record : lines.records)
            good += LineOf(record, store_);
        const std::string temporary = path_ + ".new";
        // A leftover of a crash, or a link planted in its place: the link itself goes.
        ::unlink(temporary.c_str());
        const Fd fd = OpenOwn(temporary, O_WRONLY, true, error);
        if (!fd.Open() || !WriteAll(fd.Get(), good) || ::fsync(fd.Get()) != 0 ||
            std::rename(temporary.c_str(), path_.c_str()) != 0) {
            sent.refused = error.empty() ? temporary + ": " + std::strerror(errno) : error;
            return sent;
        }
    }
    if (!lines.records.empty())
        send(lines.records);
    // The store holds them now; a crash before this only sends them again, and the store
    // keeps each uuid once.
    std::string error;
    const Fd fd = OpenOwn(path_, O_WRONLY, false, error);
    if (fd.Open() && ::ftruncate(fd.Get(), 0) == 0)
        ::fsync(fd.Get());
    return sent;
}

int RecordQueue::Count(std::string* error) const {
    std::string text, reason;
    if (!ReadOwn(path_, text, reason)) {
        if (error)
            *error = reason;
        return 0;
    }
    std::set<std::string> uuids;
    for (const ProductionRecord& record : Parse(text).records)
        uuids.insert(record.uuid);
    return static_cast<int>(uuids.size());
}

std::string RecordQueue::StoreNamed() const {
    std::string text, reason;
    if (!ReadOwn(path_, text, reason))
        return {};
    return Parse(text).firstStore;
}

} // namespace platform
