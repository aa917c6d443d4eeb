/*
 * Holds one descriptor, -1 while closed, and Append refuses until Open has succeeded.
 */
#include "platform/files/AppendFile.h"

#include <cerrno>
#include <fcntl.h>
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

bool AppendFile::Open(const std::string& path, mode_t mode, std::string& error) {
    Close();
    fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, mode);
    if (fd_ < 0) {
        error = std::system_category().message(errno);
        return false;
    }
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
