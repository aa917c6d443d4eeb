#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace flasher {

// The boot kernel a download sends for one CPU, and where it came from: a maker's kernel file
// or the programmer's built-in stand-in, which only ecusim understands.
class BootKernel {
public:
    // The origin of a built-in kernel.
    static constexpr std::string_view BuiltInOrigin = "built-in";

    // The kernel the programmer carries for `cpuCode`. EKernel for an unknown code.
    static BootKernel BuiltIn(int cpuCode);
    // The kernel file at `path`, read and checked as the kernel of `cpuCode` (KernelFile).
    static BootKernel FromFile(const std::string& path, int cpuCode);

    int CpuCode() const { return cpuCode_; }
    // The S-record lines, in order.
    const std::vector<std::string>& Lines() const { return lines_; }
    // The file's path, or "built-in".
    const std::string& Origin() const { return origin_; }
    bool IsBuiltIn() const { return builtIn_; }
    // The header line's data as text (KernelFile::HeaderLabel).
    const std::string& Label() const { return label_; }
    // SHA-256 of the file's bytes, as 64 lower-case hex digits. For a built-in kernel that of
    // its lines, each ended by "\n": a file holding just those lines has the same digest.
    const std::string& Sha256() const { return sha256_; }

    // What the log, the command line and the record say of the kernel:
    // Kernel H8S2345: built-in "KERNEL H8S2345 V2.01", SHA-256 <64 hex digits>
    // Kernel H8S2345: /path/H8S2345.kpg "<label>", SHA-256 <64 hex digits>
    std::string Summary() const;

private:
    BootKernel(int cpuCode, std::vector<std::string> lines, std::string origin, bool builtIn,
               std::string sha256);

    int cpuCode_;
    std::vector<std::string> lines_;
    std::string origin_;
    bool builtIn_;
    std::string label_;
    std::string sha256_;
};

} // namespace flasher
