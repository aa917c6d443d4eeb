#include "platform/files/SafeFileWriter.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>
#include <vector>

namespace platform {

namespace {

// Links followed before a chain counts as a loop (the system's own limit).
constexpr int kMaxLinks = 40;
constexpr size_t kUniqueLength = 6; // the XXXXXX of mkostemp

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows the symbolic links of the path's last part, so the save replaces the file they lead
// to. A link to a file that does not exist yet leads to where that file will be.
int ResolveLinks(std::string& path) {
    for (int hops = 0; hops <= kMaxLinks; ++hops) {
        std::error_code error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, error)))
            return 0;
        const std::filesystem::path next = std::filesystem::read_symlink(path, error);
        if (error)
            return error.value();
        path = next.is_absolute() ? next.string() : FolderOf(path) + "/" + next.string();
    }
    return ELOOP;
}

bool IsTemporaryName(const std::string& name, const std::string& prefix) {
    return name.size() == prefix.size() + kUniqueLength &&
           name.compare(0, prefix.size(), prefix) == 0 &&
           std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](unsigned char c) {
                           return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                                  (c >= 'a' && c <= 'z');
                       });
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes the temporaries that killed saves of this file left behind: a live writer holds its
// lock, so one whose lock is free belongs to no one. Each is checked to be still the file at
// that name while the lock is held, so a temporary just renamed into place is never touched.
void RemoveStaleTemporaries(const std::string& folder, const std::string& prefix) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsTemporaryName(entry->d_name, prefix))
            continue;
        const int fd = ::openat(dirFd, entry->d_name,
                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            SameFile(held, named))
            ::unlinkat(dirFd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

bool StillNamed(int fd, const std::string& name) {
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::lstat(name.c_str(), &named) == 0 && SameFile(held, named);
}

int LockExclusive(int fd) {
    int result;
    while ((result = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR)
        ;
    return result;
}

// The rename reaches the disk only with its folder. A file system that cannot sync a folder
// has nothing to sync; a folder that cannot be opened for reading is left as it is.
int SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    int error = 0;
    if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP)
        error = errno;
    ::close(fd);
    return error;
}

} // namespace

SafeFileWriter::SafeFileWriter(std::string target, std::optional<mode_t> fixedMode, Links links)
    : target_(std::move(target)) {
    std::error_code linkError;
    if (links == Links::Refuse &&
        std::filesystem::is_symlink(std::filesystem::symlink_status(target_, linkError))) {
        error_ = ELOOP;
        return;
    }
    if ((error_ = ResolveLinks(target_)) != 0)
        return;
    folder_ = FolderOf(target_);
    const std::string prefix = "." + NameOf(target_) + ".";
    RemoveStaleTemporaries(folder_, prefix);

    const std::string pattern = folder_ + "/" + prefix + std::string(kUniqueLength, 'X');
    // A cleaning save may take a temporary for litter in the moment between its creation and
    // its lock; the lock then finds it gone and another one is made.
    for (int attempt = 0; attempt < 3 && fd_ < 0; ++attempt) {
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) {
            error_ = errno;
            return;
        }
        // Without locks (a file system that has none) no save cleans either.
        if (LockExclusive(fd) == 0 && !StillNamed(fd, name.data())) {
            ::close(fd);
            continue;
        }
        fd_ = fd;
        temp_ = name.data();
    }
    if (fd_ < 0) {
        error_ = EAGAIN;
        return;
    }
    // A new file gets the permissions a plain create would give it; a replaced one keeps its own.
    struct stat st {};
    mode_t mode;
    if (fixedMode) {
        mode = *fixedMode;
    } else if (::stat(target_.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd_, mode);
}

SafeFileWriter::~SafeFileWriter() {
    Discard();
}

bool SafeFileWriter::Write(const char* data, size_t size) {
    if (fd_ < 0 || error_ != 0)
        return false;
    while (size > 0) {
        const ssize_t n = ::write(fd_, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Fail(n < 0 ? errno : EIO);
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool SafeFileWriter::Commit() {
    if (fd_ < 0 || error_ != 0) {
        Discard();
        return false;
    }
    if (::fsync(fd_) != 0 || ::rename(temp_.c_str(), target_.c_str()) != 0)
        return Fail(errno);
    temp_.clear();
    error_ = SyncFolder(folder_);
    // The lock goes only now: until the rename a cleaning save must see the temporary as live.
    ::close(fd_);
    fd_ = -1;
    return error_ == 0;
}

bool SafeFileWriter::Fail(int error) {
    error_ = error;
    Discard();
    return false;
}

void SafeFileWriter::Discard() {
    if (!temp_.empty())
        ::unlink(temp_.c_str());
    temp_.clear();
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

} // namespace platform
