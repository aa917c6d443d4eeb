#include "flasher/kernels/Kernels.h"

#include "flasher/ProgramFile.h"
#include "flasher/kernels/BootKernel.h"
#include "flasher/kernels/EKernel.h"
#include "flasher/kernels/KernelH83048.h"
#include "flasher/kernels/KernelH8S2345.h"
#include "flasher/kernels/KernelH8S2345_14.h"
#include "flasher/kernels/KernelSH7044.h"
#include "flasher/kernels/KernelSH7044F.h"

#include <array>

namespace flasher {

const KernelCpu& KernelFor(int cpuCode) {
    static const std::array<KernelCpu, CpuCount> cpus = {{
        {"H83048", 0xFFF300, 16, 38400, KernelH83048(), 2, 9},
        {"H8S2345", 0xFFF400, 16, 38400, KernelH8S2345(), 2, 8},
        {"H8S2345_14", 0xFFF400, 16, 38400, KernelH8S2345_14(), 2, 8},
        {"SH7044", 0xFFFFF000, 16, 38400, KernelSH7044(), 3, 7},
        {"SH7044F", 0xFFFFF000, 32, 38400, KernelSH7044F(), 3, 7},
    }};
    if (cpuCode < 0 || cpuCode >= CpuCount) {
        throw EKernel("Unknown CPU code: " + std::to_string(cpuCode));
    }
    return cpus[static_cast<std::size_t>(cpuCode)];
}

std::vector<std::string> KernelLines(int cpuCode) {
    const std::span<const char* const> lines = KernelFor(cpuCode).lines;
    return {lines.begin(), lines.end()};
}

std::uint32_t KernelBaseAddress(int cpuCode) {
    return KernelFor(cpuCode).baseAddress;
}

int KernelSectorCount(int cpuCode) {
    return KernelFor(cpuCode).sectors;
}

DataStream BuildKernelImage(const BootKernel& kernel) {
    const std::vector<Record> records = ParseRecords(kernel.Lines());
    DataStream image;
    image.Build(records.data(), static_cast<int>(records.size()),
                KernelBaseAddress(kernel.CpuCode()));
    return image;
}

DataStream BuildKernelImage(int cpuCode) {
    return BuildKernelImage(BootKernel::BuiltIn(cpuCode));
}

} // namespace flasher
