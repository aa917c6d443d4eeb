/*
 * Finds the window program from the place of the running one and turns this process into it.
 * Replace asks Find for the path and comes back only on failure.
 */
#include "console/shell/WindowProgram.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <system_error>
#include <unistd.h>

namespace console {

namespace {

constexpr const char* kName = "dravina-window";

} // namespace

std::string WindowProgram::Find(const std::string& running) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(running).parent_path();
    std::error_code error;
    const fs::path beside = folder / kName;
    if (fs::is_regular_file(beside, error))
        return beside.string();
    // Returned without a check, so a missing program shows up as execv's error: /usr/bin/dravina
    // leads to /usr/libexec/dravina/dravina-window.
    return (folder.parent_path() / "libexec" / "dravina" / kName).string();
}

int WindowProgram::Replace(char** argv) {
    std::error_code error;
    const std::filesystem::path running = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        std::cerr << "dravina: cannot find the window program: the running program is unknown ("
                  << error.message() << ")\n";
        return 2;
    }
    const std::string path = Find(running.string());
    ::execv(path.c_str(), argv);
    // Reached only when execv failed; errno is saved before the output can change it.
    const int reason = errno;
    std::cerr << "dravina: cannot run the window program " << path << ": " << std::strerror(reason)
              << "\n";
    return 2;
}

} // namespace console
