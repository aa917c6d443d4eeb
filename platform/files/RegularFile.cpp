#include "platform/files/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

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

} // namespace

RegularFile::RegularFile(const std::string& path) {
    // Without O_NONBLOCK a FIFO with no writer would hold the open forever; a regular file
    // reads the same either way.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    struct stat info {};
    if (fd_ < 0) {
        error_ = errno;
        refusal_ = Refusal::CannotOpen;
        // A socket does not open at all; say what it is rather than ENXIO's text.
        if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
            refusal_ = Refusal::Special;
            kind_ = SpecialKind(info.st_mode);
        }
        return;
    }
    if (::fstat(fd_, &info) != 0) {
        error_ = errno;
        refusal_ = Refusal::CannotOpen;
    } else if (S_ISDIR(info.st_mode)) {
        // A folder opens on Linux but cannot be read as a file.
        error_ = EISDIR;
        refusal_ = Refusal::Folder;
    } else if (!S_ISREG(info.st_mode)) {
        refusal_ = Refusal::Special;
        kind_ = SpecialKind(info.st_mode);
    } else {
        size_ = static_cast<std::uintmax_t>(info.st_size);
        const int flags = ::fcntl(fd_, F_GETFL);
        if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) {
            error_ = errno;
            refusal_ = Refusal::CannotOpen;
        }
    }
    if (refusal_ != Refusal::None) {
        ::close(fd_);
        fd_ = -1;
    }
}

RegularFile::~RegularFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

ssize_t RegularFile::Read(char* buffer, std::size_t count) {
    if (fd_ < 0) {
        error_ = EBADF;
        return -1;
    }
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, count);
        if (got >= 0)
            return got;
        if (errno != EINTR) {
            error_ = errno;
            return -1;
        }
    }
}

} // namespace platform
