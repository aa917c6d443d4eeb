#pragma once

#include "flasher/kernels/BootKernel.h"

#include <string>

namespace flasher {

// Where a download looks for the maker's kernel file of its CPU (KernelFile::NameFor, found
// whatever its case), in this order; the built-in kernel when none holds it.
struct KernelFolders {
    // The folder the command line names; empty when none was given. A folder given must hold
    // the file: the programmer never falls back from a kernel it was pointed at.
    std::string given;
    // The user's own: platform::UserDataFolder() + "/kernels".
    std::string user;
    // The package's: platform::InstalledDataFolder() + "/kernels"; empty when the program runs
    // from elsewhere (a build tree).
    std::string installed;

    // The folders of this user and this installation, after `given`.
    static KernelFolders Standard(const std::string& given = {});

    // The kernel for `cpuCode`: the file in the given folder, else in the user's, else in the
    // installed one, else the built-in kernel. EKernel when the given folder cannot be read or
    // lacks the file, and when a file found is refused (KernelFile::Read names it).
    BootKernel Find(int cpuCode) const;
};

// The kernel for `cpuCode` from the standard folders, `givenFolder` first.
BootKernel FindKernel(int cpuCode, const std::string& givenFolder = {});

} // namespace flasher
