#include "console/live/MyFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace console {

MyFile::MyFile(const std::string& path, const std::string& mode) {
    if (mode != "w") {
        error_ = EINVAL;
        return;
    }
    // Truncate only once the file is ours: no one else may be writing it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        error_ = errno;
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ftruncate(fd, 0) != 0) {
        error_ = errno;
        ::close(fd);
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

} // namespace console
