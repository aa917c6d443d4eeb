#include "platform/serial/PortHolders.h"

#include <charconv>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <sstream>
#include <string_view>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {

namespace {

// A decimal number and nothing else, such as a process id; 0 for anything else.
int Number(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value > 0 ? value : 0;
}

// Read with the system's calls rather than std::filesystem's iterators: processes come and go
// while /proc is walked, and an entry that vanished is no error here. Whether `pid` has the
// device open through a descriptor other than `except` (-1: any).
bool HasOpen(int pid, dev_t device, int except) {
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    // Another user's descriptors cannot be listed: /proc/locks may still name that process.
    DIR* fds = ::opendir(folder.c_str());
    if (!fds)
        return false;
    bool found = false;
    while (const dirent* fd = ::readdir(fds)) {
        struct stat target {};
        if (fd->d_name[0] != '.' && Number(fd->d_name) != except &&
            ::fstatat(::dirfd(fds), fd->d_name, &target, 0) == 0 && S_ISCHR(target.st_mode) &&
            target.st_rdev == device) {
            found = true;
            break;
        }
    }
    ::closedir(fds);
    return found;
}

// The holders of an flock on the file (its file system's device and its inode), from lines
// such as "3: FLOCK  ADVISORY  WRITE 812 00:19:5 0 EOF". A waiter's line ("3: -> FLOCK ...")
// holds nothing.
void AddLockHolders(const struct stat& file, std::set<int>& pids) {
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream words(line);
        std::string number, kind, mode, access, id;
        if (!(words >> number >> kind >> mode >> access >> id) || kind != "FLOCK")
            continue;
        unsigned major = 0, minor = 0;
        unsigned long inode = 0;
        char colon1 = 0, colon2 = 0;
        words >> std::hex >> major >> colon1 >> minor >> colon2 >> std::dec >> inode;
        if (!words || colon1 != ':' || colon2 != ':')
            continue;
        const int pid = Number(id);
        if (pid > 0 && major == ::major(file.st_dev) && minor == ::minor(file.st_dev) &&
            inode == file.st_ino)
            pids.insert(pid);
    }
}

} // namespace

std::vector<PortHolder> PortHolders::Of(const std::string& path) {
    struct stat file {};
    if (::stat(path.c_str(), &file) != 0 || !S_ISCHR(file.st_mode))
        return {};
    std::set<int> pids;
    if (DIR* proc = ::opendir("/proc")) {
        while (const dirent* entry = ::readdir(proc)) {
            const int pid = Number(entry->d_name);
            if (pid > 0 && HasOpen(pid, file.st_rdev, -1))
                pids.insert(pid);
        }
        ::closedir(proc);
    }
    AddLockHolders(file, pids);
    pids.erase(static_cast<int>(::getpid()));

    std::vector<PortHolder> holders;
    for (const int pid : pids) {
        std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
        std::string name;
        // A process that ended meanwhile holds nothing any more.
        if (std::getline(comm, name) && !name.empty())
            holders.push_back({name, pid});
    }
    return holders;
}

bool PortHolders::AnyBut(const std::string& path, int own) {
    struct stat file {};
    if (::stat(path.c_str(), &file) != 0 || !S_ISCHR(file.st_mode))
        return false;
    return HasOpen(static_cast<int>(::getpid()), file.st_rdev, own) || !Of(path).empty();
}

} // namespace platform
