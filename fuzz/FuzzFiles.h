#pragma once

// A private folder per fuzz process for the files a reader takes by name.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fuzz {

// Lives until the process ends, so the clean-up at exit still finds its name. In memory where
// the machine has it: the queue and the settings writers sync every file they write.
inline const char* Folder() {
    static char folder[] = "/dev/shm/dravina-fuzz-XXXXXX";
    static const bool made = [] {
        if (!::mkdtemp(folder)) {
            std::memcpy(folder, "/tmp/dravina-fuzz-XXXXXX", sizeof "/tmp/dravina-fuzz-XXXXXX");
            if (!::mkdtemp(folder))
                std::abort();
        }
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(folder, ec);
        });
        return true;
    }();
    (void)made;
    return folder;
}

// The input as a new file of that name in the folder (the previous one removed first).
inline std::string WriteFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
    const std::string path = std::string(Folder()) + "/" + name;
    ::unlink(path.c_str());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        std::abort();
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0)
            std::abort();
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0)
        std::abort();
    return path;
}

// The user's folders ($HOME, $XDG_DATA_HOME, $XDG_CONFIG_HOME) inside the private folder, so
// that what a reader looks for there is the input and nothing of the real user's is touched.
inline void UseFolderAsHome() {
    static const bool set = [] {
        const std::string home = std::string(Folder()) + "/home";
        std::filesystem::create_directories(home + "/.config/dravina");
        std::filesystem::create_directories(home + "/.local/share/dravina");
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        return true;
    }();
    (void)set;
}

} // namespace fuzz
