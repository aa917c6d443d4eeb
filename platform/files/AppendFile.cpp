#include "platform/files/AppendFile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace platform {

AppendFile& AppendFile::operator=(AppendFile&& other) noexcept {
    if (this != &other) {
        // The old descriptor would leak otherwise; setting the other's to -1 keeps its destructor
        // from closing the one taken over.
        Close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

namespace {

// Why an opened file may not be appended to; empty when it may.
std::string RefusalOf(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return std::system_category().message(errno);
    if (!S_ISREG(st.st_mode))
        return "it is not a regular file";
    if (st.st_uid != ::geteuid())
        return "it belongs to another user";
    return {};
}

} // namespace

bool AppendFile::Open(const std::string& path, mode_t mode, std::string& error) {
    Close();
    // The name itself may be a link only when it is this user's own: a link planted by anyone
    // else is refused. What it leads to is opened like a named file.
    std::string file = path;
    struct stat link {};
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (link.st_uid != ::geteuid()) {
            error = "it is a symbolic link of another user";
            return false;
        }
        char* resolved = ::realpath(path.c_str(), nullptr);
        if (!resolved) {
            error = "it is a symbolic link to a missing file";
            return false;
        }
        file = resolved;
        std::free(resolved);
    }
    // Never through a link planted meanwhile; a new file is this one's own (O_EXCL), and a FIFO
    // planted under the name does not hold the open.
    constexpr int kFlags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    for (int attempt = 0; attempt < 3 && fd_ < 0; ++attempt) {
        fd_ = ::open(file.c_str(), kFlags);
        if (fd_ < 0 && errno == ENOENT && file == path)
            fd_ = ::open(file.c_str(), kFlags | O_CREAT | O_EXCL, mode);
        if (fd_ < 0 && errno != EEXIST && errno != ENOENT)
            break;
    }
    if (fd_ < 0) {
        error = errno == ELOOP   ? "it is a symbolic link"
                : errno == ENXIO ? "it is not a regular file"
                                 : std::system_category().message(errno);
        return false;
    }
    if (std::string refusal = RefusalOf(fd_); !refusal.empty()) {
        error = std::move(refusal);
        Close();
        return false;
    }
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    return true;
}

void AppendFile::Close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool AppendFile::Append(std::string_view text) {
    if (fd_ < 0)
        return false;
    while (!text.empty()) {
        const ssize_t n = ::write(fd_, text.data(), text.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        // After a partial write, say 3 of 10 bytes, the next round continues with the remaining 7.
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

} // namespace platform
