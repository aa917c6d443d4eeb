#include "flasher/kernels/KernelFile.h"

#include "flasher/LineSplitter.h"
#include "flasher/SRecordLine.h"
#include "flasher/kernels/EKernel.h"
#include "flasher/kernels/Kernels.h"
#include "platform/HexText.h"
#include "platform/files/RegularFile.h"

#include <array>
#include <cstring>
#include <string_view>

namespace flasher {

using platform::HexDigits;

namespace {

std::string Type(int type) {
    return "S" + std::to_string(type);
}

// The kernel's own rules, line by line, for one CPU.
class KernelModel {
public:
    explicit KernelModel(int cpuCode) : cpu_(KernelFor(cpuCode)) {}

    // Why the line has no place where it stands in the kernel, or empty.
    std::string Fault(const SRecordLine& line) {
        if (ended_)
            return "a line after the end line (" + Type(cpu_.endRecordType) + ")";
        if (!headed_) {
            if (line.Type() != 0)
                return "the kernel begins with " + Type(line.Type()) +
                       ", not with a header line (S0)";
            headed_ = true;
            return {};
        }
        if (line.Type() == 0)
            return "a second header line (S0)";
        if (line.Type() == cpu_.dataRecordType)
            return DataFault(line);
        if (line.Type() == cpu_.endRecordType) {
            ended_ = true;
            return {};
        }
        if (line.Type() >= 1 && line.Type() <= 3)
            return "an " + Type(line.Type()) + " data line in a kernel of the " + cpu_.name +
                   ", whose data lines are " + Type(cpu_.dataRecordType);
        if (line.Type() >= 7)
            return "an " + Type(line.Type()) + " end line in a kernel of the " + cpu_.name +
                   ", which ends with " + Type(cpu_.endRecordType);
        return "an " + Type(line.Type()) + " line, which a kernel does not hold";
    }

    // Why the kernel is not whole after its last line, or empty.
    std::string EndFault() const {
        if (!headed_)
            return "no S-record in the file";
        if (bytes_ == 0)
            return "no data line (" + Type(cpu_.dataRecordType) + ")";
        if (!ended_)
            return "no end line (" + Type(cpu_.endRecordType) + ")";
        return {};
    }

    std::size_t Bytes() const { return bytes_; }

private:
    std::string DataFault(const SRecordLine& line) {
        const int addressBytes = SRecordLine::AddressBytes(line.Type());
        const int digits = 2 * addressBytes;
        // The count, the address and the checksum around the data.
        const std::size_t length = line.Bytes().size() - 2 - static_cast<std::size_t>(addressBytes);
        if (length == 0)
            return "a data line without data bytes";
        if (length > KernelFile::MaxLineBytes)
            return std::to_string(length) + " data bytes, more than " +
                   std::to_string(KernelFile::MaxLineBytes) + " on a line";
        const std::uint64_t address = line.Address();
        if (bytes_ == 0 && address != cpu_.baseAddress)
            return "the kernel begins at " + HexDigits(address, digits) + ", not at the " +
                   cpu_.name + "'s base address " + HexDigits(cpu_.baseAddress, digits);
        // 64 bits: the last line of an SH kernel may end right at the top of the 32-bit space.
        const std::uint64_t top = std::uint64_t{1} << (8 * addressBytes);
        if (bytes_ != 0 && next_ == top)
            return "a data line after the kernel reached the top address " +
                   HexDigits(top - 1, digits);
        if (bytes_ != 0 && address != next_)
            return "address " + HexDigits(address, digits) + " where the kernel goes on at " +
                   HexDigits(next_, digits);
        if (address + length > top)
            return "its " + std::to_string(length) + " data bytes from " +
                   HexDigits(address, digits) + " run past " + HexDigits(top - 1, digits);
        next_ = address + length;
        bytes_ += length;
        // The length goes out as two bytes. From today's base addresses the address space ends
        // first (at 3328 bytes for the H83048), but that is the table's doing, not the rule's.
        if (bytes_ > KernelFile::MaxKernelBytes)
            return "the kernel grows to " + std::to_string(bytes_) + " bytes, more than the " +
                   std::to_string(KernelFile::MaxKernelBytes) + " the boot transfer can carry";
        return {};
    }

    const KernelCpu& cpu_;
    bool headed_ = false;
    bool ended_ = false;
    std::uint64_t next_ = 0;
    std::size_t bytes_ = 0;
};

std::string ReadWhole(const std::string& path, const std::string& where) {
    platform::RegularFile file(path);
    switch (file.Refused()) {
    case platform::RegularFile::Refusal::None:
        break;
    case platform::RegularFile::Refusal::Special:
    case platform::RegularFile::Refusal::Folder:
        throw EKernel(where + ": not a regular file");
    case platform::RegularFile::Refusal::CannotOpen:
        throw EKernel(where + ": cannot be opened: " + std::strerror(file.Error()));
    }
    const std::string tooBig = where + ": over 4 MiB, too big for a kernel";
    if (file.Size() > KernelFile::MaxFileSize)
        throw EKernel(tooBig);
    std::string bytes;
    std::array<char, 64 * 1024> buffer;
    for (;;) {
        const ssize_t got = file.Read(buffer.data(), buffer.size());
        if (got < 0)
            throw EKernel(where + ": cannot be read: " + std::strerror(file.Error()));
        if (got == 0)
            return bytes;
        // The file may grow while it is read.
        if (bytes.size() + static_cast<std::size_t>(got) > KernelFile::MaxFileSize)
            throw EKernel(tooBig);
        bytes.append(buffer.data(), static_cast<std::size_t>(got));
    }
}

} // namespace

std::string KernelFile::NameFor(int cpuCode) {
    return std::string(KernelFor(cpuCode).name) + ".kpg";
}

std::string KernelFile::HeaderLabel(std::string_view line) {
    // S0, the count, a two-byte address, the text, the checksum.
    constexpr std::size_t kTextStart = 8;
    if (line.size() < kTextStart + 2 || line.substr(0, 2) != "S0")
        return {};
    std::string label;
    for (std::size_t at = kTextStart; at + 3 < line.size(); at += 2) {
        const int high = SRecordLine::HexValue(line[at]);
        const int low = SRecordLine::HexValue(line[at + 1]);
        if (high < 0 || low < 0)
            break;
        const int byte = high << 4 | low;
        if (byte == '"' || byte == '\\') {
            label += '\\';
            label += static_cast<char>(byte);
        } else if (byte >= 0x20 && byte < 0x7F) {
            label += static_cast<char>(byte);
        } else {
            label += "\\x" + HexDigits(static_cast<unsigned>(byte), 2);
        }
    }
    return label;
}

KernelFile KernelFile::Read(const std::string& path, int cpuCode) {
    KernelModel model(cpuCode);
    const std::string where = "Kernel file \"" + path + "\"";
    KernelFile kernel;
    kernel.bytes_ = ReadWhole(path, where);

    std::size_t number = 0;
    SRecordLine decoded;
    LineSplitter lines([&](std::string_view line) {
        ++number;
        if (SRecordLine::IsBlank(line))
            return;
        std::string fault = decoded.Read(line);
        if (fault.empty())
            fault = model.Fault(decoded);
        if (!fault.empty())
            throw EKernel(where + ", line " + std::to_string(number) + ": " + fault);
        kernel.lines_.emplace_back(line);
    });
    lines.Feed(kernel.bytes_);
    lines.Finish();
    if (const std::size_t line = lines.TextAfterEnd(); line != 0)
        throw EKernel(where + ", line " + std::to_string(line) +
                      ": more follows the DOS end of file (0x1A)");
    if (const std::string fault = model.EndFault(); !fault.empty())
        throw EKernel(where + ": " + fault);
    kernel.kernelBytes_ = model.Bytes();
    return kernel;
}

} // namespace flasher
