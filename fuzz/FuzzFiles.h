#pragma once

// A private folder per fuzz process for the files a reader takes by name.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fuzz {

// Lives until the process ends, so the clean-up at exit still finds its name.
inline const char* Folder() {
    static char folder[] = "/tmp/dravina-fuzz-XXXXXX";
    static const bool made = [] {
        if (!::mkdtemp(folder))
            std::abort();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(folder, ec);
        });
        return true;
    }();
    (void)made;
    return folder;
}

inline std::string WriteFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
    const std::string path = std::string(Folder()) + "/" + name;
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out || (size > 0 && std::fwrite(data, 1, size, out) != size) || std::fclose(out) != 0)
        std::abort();
    return path;
}

} // namespace fuzz
