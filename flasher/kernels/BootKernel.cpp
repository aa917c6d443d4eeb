#include "flasher/kernels/BootKernel.h"

#include "flasher/kernels/KernelFile.h"
#include "flasher/kernels/Kernels.h"
#include "platform/digest/Digest.h"

namespace flasher {

BootKernel::BootKernel(int cpuCode, std::vector<std::string> lines, std::string origin,
                       bool builtIn, std::string sha256)
    : cpuCode_(cpuCode), lines_(std::move(lines)), origin_(std::move(origin)), builtIn_(builtIn),
      label_(lines_.empty() ? std::string() : KernelFile::HeaderLabel(lines_.front())),
      sha256_(std::move(sha256)) {}

BootKernel BootKernel::BuiltIn(int cpuCode) {
    std::vector<std::string> lines = KernelLines(cpuCode);
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return BootKernel(cpuCode, std::move(lines), std::string(BuiltInOrigin), true,
                      platform::Sha256Hex(text));
}

BootKernel BootKernel::FromFile(const std::string& path, int cpuCode) {
    const KernelFile file = KernelFile::Read(path, cpuCode);
    return BootKernel(cpuCode, file.Lines(), path, false, platform::Sha256Hex(file.Bytes()));
}

std::string BootKernel::Summary() const {
    return "Kernel " + std::string(KernelFor(cpuCode_).name) + ": " + origin_ + " \"" + label_ +
           "\", SHA-256 " + sha256_;
}

} // namespace flasher
