#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace flasher {

// A boot kernel file "<CPU>.kpg" from the ECU's maker, read and checked before a byte of it
// reaches the boot mode: exactly one S0 line, first; the data lines of the CPU's type (S2 for
// the H8 CPUs, S3 for the SH CPUs), at most 16 bytes each, in one ascending contiguous run from
// the CPU's kernel base address; exactly one end line of the CPU's type (S9 for the H83048, S8
// for the H8S2345s, S7 for the SH7044s), last; whole hex and a true checksum on every line; and
// a length the boot transfer can carry. Blank lines, a UTF-8 byte-order mark at the start and a
// DOS end of file (0x1A) at the end are let through, as in program files; nothing else is.
class KernelFile {
public:
    // Far above any kernel the boot transfer can carry (65535 bytes, 16 a line).
    static constexpr std::uintmax_t MaxFileSize = 4u << 20;
    static constexpr int MaxLineBytes = 16;
    // The boot transfer sends the length as two bytes.
    static constexpr std::size_t MaxKernelBytes = 0xFFFF;

    // The file name looked for: the CPU's name + ".kpg". EKernel for an unknown CPU code.
    static std::string NameFor(int cpuCode);

    // Reads `path` and checks it as the kernel of `cpuCode`. EKernel
    // "Kernel file "<path>": <reason>", or for a faulty line
    // "Kernel file "<path>", line <n>: <reason>" (lines counted from 1, blank ones too).
    static KernelFile Read(const std::string& path, int cpuCode);

    // The text of an S0 line's data: a byte outside printable ASCII, '"' and '\' come out as
    // \xNN, \" and \\, so that the label cannot break the line it is shown in. Empty for a line
    // that is no S0.
    static std::string HeaderLabel(std::string_view line);

    // The file's bytes as read, for its digest.
    const std::string& Bytes() const { return bytes_; }
    // Its S-record lines, without blank lines, the byte-order mark and the 0x1A.
    const std::vector<std::string>& Lines() const { return lines_; }
    // The number of kernel bytes its data lines hold.
    std::size_t KernelBytes() const { return kernelBytes_; }

private:
    KernelFile() = default;

    std::string bytes_;
    std::vector<std::string> lines_;
    std::size_t kernelBytes_ = 0;
};

} // namespace flasher
