#include "platform/production/RecordQueue.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

// Held while the queue file is appended to or sent; other processes wait for it.
class QueueLock {
public:
    explicit QueueLock(const std::string& queuePath) {
        std::error_code ignored;
        const std::filesystem::path folder = std::filesystem::path(queuePath).parent_path();
        if (!folder.empty())
            std::filesystem::create_directories(folder, ignored);
        fd_ = ::open((queuePath + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0)
            return;
        while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~QueueLock() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    QueueLock(const QueueLock&) = delete;
    QueueLock& operator=(const QueueLock&) = delete;
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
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

std::string WholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Appends to `path`, making it; each piece whole, on disk before this returns.
bool AppendDurably(const std::string& path, const std::string& text, std::string& error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    // A line cut short by a crash must not swallow the next one.
    std::string piece = text;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    char last = '\n';
    if (size > 0) {
        const int reader = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (reader >= 0) {
            if (::pread(reader, &last, 1, size - 1) != 1)
                last = '\n';
            ::close(reader);
        }
    }
    if (last != '\n')
        piece.insert(piece.begin(), '\n');
    const bool written = WriteAll(fd, piece) && ::fsync(fd) == 0;
    if (!written)
        error = path + ": " + std::strerror(errno);
    ::close(fd);
    return written;
}

} // namespace

RecordQueue::RecordQueue(std::string path) : path_(std::move(path)) {}

bool RecordQueue::Append(const ProductionRecord& record, std::string& error) {
    const QueueLock lock(path_);
    if (!lock.Held()) {
        error = path_ + ".lock: " + std::strerror(errno);
        return false;
    }
    const QByteArray line = QJsonDocument(record.ToJson()).toJson(QJsonDocument::Compact);
    return AppendDurably(path_, line.toStdString() + "\n", error);
}

void RecordQueue::Send(const std::function<void(const std::vector<ProductionRecord>&)>& send) {
    const QueueLock lock(path_);
    if (!lock.Held())
        return;
    const std::string text = WholeFile(path_);
    if (text.empty())
        return;
    std::vector<ProductionRecord> records;
    std::string bad;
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
        if (record)
            records.push_back(*record);
        else
            bad += line + "\n";
    }
    if (!bad.empty()) {
        std::string error;
        if (!AppendDurably(path_ + ".bad", bad, error))
            return;
        // Only the records stay, so that the lines moved are not moved again.
        std::string good;
        for (const ProductionRecord& record : records)
            good +=
                QJsonDocument(record.ToJson()).toJson(QJsonDocument::Compact).toStdString() + "\n";
        const std::string temporary = path_ + ".new";
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        if (!AppendDurably(temporary, good, error) ||
            std::rename(temporary.c_str(), path_.c_str()) != 0)
            return;
    }
    if (!records.empty())
        send(records);
    // The store holds them now; a crash before this only sends them again, and the store
    // keeps each uuid once.
    if (::truncate(path_.c_str(), 0) == 0) {
        const int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }
}

int RecordQueue::Count() const {
    const std::string text = WholeFile(path_);
    int lines = 0;
    for (char c : text)
        lines += c == '\n' ? 1 : 0;
    return lines;
}

} // namespace platform
