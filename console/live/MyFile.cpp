#include "console/live/MyFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace console {

MyFile::MyFile(const std::string& path, const std::string& mode) {
    if (mode != "w") {
        error_ = EINVAL;
        return;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        error_ = errno;
        return;
    }
    fd_ = fd;
}

MyFile::~MyFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool MyFile::Write(const std::string& text) {
    if (fd_ < 0)
        return false;
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t put = ::write(fd_, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            error_ = put < 0 ? errno : EIO;
            // A half line would spoil the file for every reader; drop what got in.
            if (done > 0 && ::ftruncate(fd_, static_cast<off_t>(size_)) == 0)
                ::lseek(fd_, static_cast<off_t>(size_), SEEK_SET);
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    size_ += static_cast<long long>(done);
    return true;
}

bool MyFile::Replace(const std::string& text) {
    if (fd_ < 0)
        return false;
    // Written over the old bytes and cut to length: a reader sees the old text or the new one
    // with at most a torn tail, which its reader refuses.
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t put =
            ::pwrite(fd_, text.data() + done, text.size() - done, static_cast<off_t>(done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            error_ = put < 0 ? errno : EIO;
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    if (::ftruncate(fd_, static_cast<off_t>(done)) != 0) {
        error_ = errno;
        return false;
    }
    size_ = static_cast<long long>(done);
    ::lseek(fd_, static_cast<off_t>(size_), SEEK_SET);
    return true;
}

} // namespace console
