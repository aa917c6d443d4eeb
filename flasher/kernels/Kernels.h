#pragma once

#include "flasher/DataStream.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace flasher {

class BootKernel;

// The CPUs the programmer can boot, by their menu code.
enum Cpu : int {
    CpuH83048 = 0,
    CpuH8S2345 = 1,
    CpuH8S2345_14 = 2,
    CpuSH7044 = 3,
    CpuSH7044F = 4,
};
inline constexpr int CpuCount = 5;

struct KernelCpu {
    const char* name;
    std::uint32_t baseAddress; // where the boot mode loads the kernel and starts it
    int sectors;               // flash sectors the kernel erases
    int baudRate;              // the link's rate once the kernel runs
    std::span<const char* const> lines;
    int dataRecordType; // its data lines: 2 (S2, 24-bit addresses) or 3 (S3, 32-bit)
    int endRecordType;  // its end line: 9 (S9), 8 (S8) or 7 (S7)
};

// Every accessor raises EKernel "Unknown CPU code: <code>" for a code outside 0..CpuCount-1.
const KernelCpu& KernelFor(int cpuCode);

// The kernel's S-record lines, in order.
std::vector<std::string> KernelLines(int cpuCode);
std::uint32_t KernelBaseAddress(int cpuCode);
int KernelSectorCount(int cpuCode);

// The image the boot transfer sends: the kernel's lines parsed and placed from its CPU's base
// address; its ImageLength is the number of kernel bytes.
DataStream BuildKernelImage(const BootKernel& kernel);
// The same for the built-in kernel of the CPU.
DataStream BuildKernelImage(int cpuCode);

} // namespace flasher
