/*
 * Looks up and creates files and folders through system calls, and works out where the program's
 * data lives. Failed system calls come back as false, an empty string, nullopt or an error number.
 * UserDataFolder asks XdgBaseFolder, which falls back on HomeFolder; an empty home is passed on as
 * empty, since appending to it would give a path under the root.
 */
#include "platform/files/Files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace platform {

// stat follows links, so a link to a regular file counts and a dangling one does not.
bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FolderExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string CurrentFolder() {
    struct Free {
        void operator()(char* p) const { std::free(p); }
    };
    // Given a null buffer, getcwd allocates one with malloc, hence the deleter with free.
    std::unique_ptr<char, Free> cwd(::getcwd(nullptr, 0));
    return cwd ? std::string(cwd.get()) : std::string();
}

bool SetCurrentFolder(const std::string& path) {
    return ::chdir(path.c_str()) == 0;
}

bool CreateFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0777) == 0)
        return true;
    // EEXIST also comes when a file has the name, so the kind is checked.
    return errno == EEXIST && FolderExists(path);
}

int CreateFolders(const std::string& path, unsigned mode) {
    if (FolderExists(path))
        return 0;
    // Each part from the top down; one that exists (or appears meanwhile) is taken as it is.
    for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        // "/a/b" gives "/a", then "/a/b"; the search starts at 1 to pass the leading slash. Parts
        // ending in '/', as from "a//b", are skipped because the part before them was already
        // handled.
        const std::string part = path.substr(0, end);
        if (!part.empty() && part.back() != '/' && ::mkdir(part.c_str(), mode) != 0 &&
            !(errno == EEXIST && FolderExists(part)))
            return errno == EEXIST ? ENOTDIR : errno;
        if (end == std::string::npos)
            return 0;
    }
}

std::string FolderRefusal(const std::string& path) {
    struct stat st {};
    // lstat looks at the name itself; stat would describe a link's target and the link would go
    // unnoticed.
    if (::lstat(path.c_str(), &st) != 0)
        return {};
    if (S_ISLNK(st.st_mode))
        return "is a symbolic link";
    if (!S_ISDIR(st.st_mode))
        return "is not a folder";
    if (st.st_uid != ::geteuid())
        return "belongs to another user";
    return {};
}

std::string InstalledDataFolder() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    // The programs run from bin/, the console's window program from libexec/dravina/.
    std::filesystem::path prefix = program.parent_path().parent_path();
    // "/usr/bin/x" gives "/usr" at once; "/usr/libexec/dravina/x" gives "/usr/libexec" and needs
    // one more step up.
    if (program.parent_path().filename() == "dravina" && prefix.filename() == "libexec")
        prefix = prefix.parent_path();
    // canonical fails on a missing path, so error also covers a data folder that is not there.
    const std::filesystem::path shipped =
        std::filesystem::canonical(prefix / "share" / "dravina", error);
    return !error && std::filesystem::is_directory(shipped, error) ? shipped.string()
                                                                   : std::string();
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return home;
    // A service or `env -i` runs without HOME: the user's home is still known, and a shared
    // folder such as /tmp, where anyone may plant files, is never taken for it.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry gives 0 with found null, so both are tested. pw_dir points into
    // buffer and is copied by the return.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && found->pw_dir[0] == '/')
        return found->pw_dir;
    return {};
}

std::string XdgBaseFolder(const char* variable, const char* underHome) {
    const char* set = std::getenv(variable);
    if (set && set[0] == '/')
        return set;
    const std::string home = HomeFolder();
    // underHome is appended as it stands and must begin with '/'.
    return home.empty() ? home : home + underHome;
}

std::string UserDataFolder() {
    const std::string base = XdgBaseFolder("XDG_DATA_HOME", "/.local/share");
    return base.empty() ? base : base + "/dravina";
}

std::optional<std::string> FindFileNoCase(const std::string& folder, const std::string& name) {
    const std::string dir = folder.empty() ? "." : folder;
    // The exact spelling is tried first because readdir returns names in no set order; among other
    // spellings the first one met wins.
    if (FileExists(dir + "/" + name))
        return name;
    struct CloseDir {
        void operator()(DIR* d) const { ::closedir(d); }
    };
    std::unique_ptr<DIR, CloseDir> d(::opendir(dir.c_str()));
    if (!d)
        return std::nullopt;
    while (const dirent* e = ::readdir(d.get())) {
        if (::strcasecmp(e->d_name, name.c_str()) == 0 && FileExists(dir + "/" + e->d_name))
            return std::string(e->d_name);
    }
    return std::nullopt;
}

std::string FileNamePart(const std::string& path) {
    // "C:\data\a.txt" gives "a.txt"; a path ending in a separator gives an empty name.
    const size_t p = path.find_last_of("/\\");
    return p == std::string::npos ? path : path.substr(p + 1);
}

LocalStamp LocalTimeStamp() {
    // Both texts come from one clock reading, so they agree even at midnight.
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char date[16], time[16];
    // The day comes first, so stamps sorted as text are not in time order.
    std::strftime(date, sizeof date, "%d%m%Y", &tm);
    std::strftime(time, sizeof time, "%H%M%S", &tm);
    return {date, time};
}

} // namespace platform
