#include "flasher/kernels/KernelFolders.h"

#include "flasher/kernels/EKernel.h"
#include "flasher/kernels/KernelFile.h"
#include "platform/files/Files.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/stat.h>

namespace flasher {

namespace {

std::string Joined(const std::string& folder, const std::string& name) {
    const bool separated = !folder.empty() && folder.back() == '/';
    return folder + (separated ? "" : "/") + name;
}

// The path of the kernel file in `folder`, or none.
std::optional<std::string> KernelIn(const std::string& folder, const std::string& name) {
    if (const std::optional<std::string> found = platform::FindFileNoCase(folder, name))
        return Joined(folder, *found);
    // An entry of that very name that is no regular file (a FIFO, a folder) is refused by the
    // reader, not passed over.
    const std::string exact = Joined(folder, name);
    struct stat info {};
    if (::lstat(exact.c_str(), &info) == 0)
        return exact;
    return std::nullopt;
}

std::string InFolder(const std::string& folder) {
    return folder.empty() ? std::string() : folder + "/kernels";
}

} // namespace

KernelFolders KernelFolders::Standard(const std::string& given) {
    return {given, InFolder(platform::UserDataFolder()), InFolder(platform::InstalledDataFolder())};
}

BootKernel KernelFolders::Find(int cpuCode) const {
    const std::string name = KernelFile::NameFor(cpuCode);
    if (!given.empty()) {
        struct stat info {};
        if (::stat(given.c_str(), &info) != 0)
            throw EKernel("Kernel folder \"" + given + "\": " + std::strerror(errno));
        if (!S_ISDIR(info.st_mode))
            throw EKernel("Kernel folder \"" + given + "\": " + std::strerror(ENOTDIR));
        if (const std::optional<std::string> path = KernelIn(given, name))
            return BootKernel::FromFile(*path, cpuCode);
        throw EKernel("Kernel folder \"" + given + "\" holds no " + name);
    }
    for (const std::string* folder : {&user, &installed}) {
        if (folder->empty() || !platform::FolderExists(*folder))
            continue;
        if (const std::optional<std::string> path = KernelIn(*folder, name))
            return BootKernel::FromFile(*path, cpuCode);
    }
    return BootKernel::BuiltIn(cpuCode);
}

BootKernel FindKernel(int cpuCode, const std::string& givenFolder) {
    return KernelFolders::Standard(givenFolder).Find(cpuCode);
}

} // namespace flasher
