#pragma once

#include "flasher/ProgramLines.h"
#include "flasher/kernels/BootKernel.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace flasher {

// What a checked program file holds and what its download costs on the wire, as a technician
// reads it before flashing: the same lines on the command line and in the window.
class ProgramSummary {
public:
    // The boot mode's rate and the kernel's, in baud; 10 bits a byte on the wire.
    static constexpr int BootRate = 9600;
    static constexpr int KernelRate = 38400;
    // At most this many address ranges are written out; the rest are counted.
    static constexpr std::size_t RangesShown = 16;

    // Bytes of the image a run of data covers, first and last address inclusive.
    struct Range {
        std::uint32_t first;
        std::uint32_t last;
        bool operator==(const Range&) const = default;
    };

    // Reads and checks the file as the download does (EFlashImage with the refusal), then sums
    // it up for a kernel of `kernelBytes` bytes that erases `sectors` sectors.
    static ProgramSummary Of(const std::string& path, int kernelBytes, int sectors);
    // The same for lines the check already gave for that file; the file is read once more for
    // its SHA-256 (EFlashImage when it cannot be).
    static ProgramSummary Of(const std::string& path, const ProgramLines& lines, int kernelBytes,
                             int sectors);
    // The same for the kernel a download would send, with a line of which kernel it is.
    static ProgramSummary Of(const std::string& path, const ProgramLines& lines,
                             const BootKernel& kernel);

    const std::string& Path() const { return path_; }
    std::size_t DataRecords() const { return dataRecords_; }
    std::size_t DataBytes() const { return dataBytes_; }
    // Contiguous runs merged, in address order.
    const std::vector<Range>& Ranges() const { return ranges_; }
    int NonBlankBlocks() const { return nonBlankBlocks_; }
    const std::string& Sha256() const { return sha256_; }
    // Of the whole 128 KiB image with 0xFF where no data lie, as the download builds it.
    std::uint32_t Crc32() const { return crc32_; }
    // Bytes each way on the wire: the boot phase (the kernel's length and bytes, each echoed)
    // and the kernel phase (per sector the erase report and its answer, per non-blank block the
    // request, its 'K', the 37-byte frame and the verdict, and the end with its answer).
    std::uint64_t BootWireBytes() const;
    std::uint64_t KernelWireBytes() const;
    // Their time at the rate, in tenths of a second rounded up.
    std::uint64_t BootTenths() const { return Tenths(BootWireBytes(), BootRate); }
    std::uint64_t KernelTenths() const { return Tenths(KernelWireBytes(), KernelRate); }

    // The summary as text lines, without line ends.
    std::vector<std::string> Lines() const;

private:
    static std::uint64_t Tenths(std::uint64_t bytes, int rate);

    std::string path_;
    std::size_t lines_ = 0;
    std::size_t dataRecords_ = 0;
    std::size_t dataBytes_ = 0;
    std::vector<Range> ranges_;
    int nonBlankBlocks_ = 0;
    std::string sha256_;
    std::uint32_t crc32_ = 0;
    int kernelBytes_ = 0;
    int sectors_ = 0;
    std::string kernelLine_;
};

} // namespace flasher
