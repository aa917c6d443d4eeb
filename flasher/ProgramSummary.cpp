#include "flasher/ProgramSummary.h"

#include "flasher/kernels/Kernels.h"

#include "flasher/DataStream.h"
#include "flasher/EFlashImage.h"
#include "flasher/ProgramFile.h"
#include "flasher/ProgramFileCheck.h"
#include "flasher/RecordArricchito.h"
#include "platform/HexText.h"
#include "platform/digest/Digest.h"

namespace flasher {

using platform::HexDigits;

namespace {

// What the kernel dialogue puts on the wire, both ways.
constexpr std::uint64_t EraseReportBytes = 3;        // 0x04 and the sector, answered 0x08
constexpr std::uint64_t BlockBytes = 2 + 1 + 37 + 1; // 'P' 0x25, 'K', the frame, the verdict
constexpr std::uint64_t EndBytes = 3;                // 'E' 0xFF, answered 'E'
constexpr std::uint64_t BitsPerByte = 10;

// Tenths of a second as "12.3 s", the same in every locale.
std::string Seconds(std::uint64_t tenths) {
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
}

// "1 block", "2 blocks".
std::string Count(std::uint64_t n, const std::string& what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

} // namespace

ProgramSummary ProgramSummary::Of(const std::string& path, int kernelBytes, int sectors) {
    return Of(path, ProgramFileCheck::Load(path), kernelBytes, sectors);
}

ProgramSummary ProgramSummary::Of(const std::string& path, const ProgramLines& lines,
                                  const BootKernel& kernel) {
    ProgramSummary summary = Of(path, lines, BuildKernelImage(kernel).ImageLength(),
                                KernelSectorCount(kernel.CpuCode()));
    summary.kernelLine_ = kernel.Summary();
    return summary;
}

ProgramSummary ProgramSummary::Of(const std::string& path, const ProgramLines& lines,
                                  int kernelBytes, int sectors) {
    ProgramSummary summary;
    summary.path_ = path;
    summary.lines_ = lines.Size();
    summary.kernelBytes_ = kernelBytes;
    summary.sectors_ = sectors;

    const std::vector<Record> records = ParseDataRecords(lines);
    summary.dataRecords_ = records.size();
    // Which bytes the data cover, placed as the image builder places them with base 0; a byte
    // written as 0xFF is covered all the same.
    std::vector<bool> covered(DataStream::ImageSize, false);
    for (const Record& plain : records) {
        RecordArricchito record;
        record.CopyFrom(plain);
        const std::uint32_t offset = record.Address();
        if (offset > DataStream::ImageSize)
            continue;
        for (std::uint32_t j = 0; j < record.DataLength(); ++j)
            if (offset + j < DataStream::ImageSize)
                covered[offset + j] = true;
    }
    for (std::uint32_t at = 0; at < DataStream::ImageSize; ++at) {
        if (!covered[at])
            continue;
        ++summary.dataBytes_;
        if (!summary.ranges_.empty() && summary.ranges_.back().last + 1 == at)
            summary.ranges_.back().last = at;
        else
            summary.ranges_.push_back({at, at});
    }

    DataStream image;
    image.Build(records.data(), static_cast<int>(records.size()), 0);
    for (int block = 0; block < image.BlockCount(); ++block)
        if (!image.IsBlockBlank(block))
            ++summary.nonBlankBlocks_;
    summary.crc32_ = platform::Crc32(image.Image());

    summary.sha256_ = platform::Sha256HexOfFile(path);
    if (summary.sha256_.empty())
        throw EFlashImage("Cannot read file \"" + path + "\" for its SHA-256");
    return summary;
}

std::uint64_t ProgramSummary::BootWireBytes() const {
    // The two length bytes and the kernel's, each sent and echoed.
    return (2 + static_cast<std::uint64_t>(kernelBytes_)) * 2;
}

std::uint64_t ProgramSummary::KernelWireBytes() const {
    return static_cast<std::uint64_t>(sectors_) * EraseReportBytes +
           static_cast<std::uint64_t>(nonBlankBlocks_) * BlockBytes + EndBytes;
}

std::uint64_t ProgramSummary::Tenths(std::uint64_t bytes, int rate) {
    const std::uint64_t bitsTimesTen = bytes * BitsPerByte * 10;
    const auto baud = static_cast<std::uint64_t>(rate);
    return (bitsTimesTen + baud - 1) / baud;
}

std::vector<std::string> ProgramSummary::Lines() const {
    std::string ranges;
    for (std::size_t i = 0; i < ranges_.size() && i < RangesShown; ++i)
        ranges += (i == 0 ? "" : ", ") + HexDigits(ranges_[i].first, 6) + "-" +
                  HexDigits(ranges_[i].last, 6);
    if (ranges_.size() > RangesShown)
        ranges = std::to_string(ranges_.size()) + ", the first " + std::to_string(RangesShown) +
                 ": " + ranges;
    std::vector<std::string> lines = {
        "Program file \"" + path_ + "\"",
        "S-record lines: " + std::to_string(lines_),
        "Data records: " + std::to_string(dataRecords_),
        "Data bytes in the image: " + std::to_string(dataBytes_),
        "Address ranges: " + ranges,
        "Non-blank blocks: " + std::to_string(nonBlankBlocks_) + " of " +
            std::to_string(DataStream::Blocks),
        "SHA-256 of the file: " + sha256_,
        "CRC-32 of the 128 KiB image: " + HexDigits(crc32_, 8),
    };
    if (!kernelLine_.empty())
        lines.push_back(kernelLine_);
    lines.insert(lines.end(),
                 {
                     "Time on the wire at " + std::to_string(BootRate) + " baud (boot kernel of " +
                         Count(static_cast<std::uint64_t>(kernelBytes_), "byte") +
                         "): " + Seconds(BootTenths()),
                     "Time on the wire at " + std::to_string(KernelRate) + " baud (" +
                         Count(static_cast<std::uint64_t>(sectors_), "sector") + " erased, " +
                         Count(static_cast<std::uint64_t>(nonBlankBlocks_), "block") +
                         " programmed): " + Seconds(KernelTenths()),
                 });
    return lines;
}

} // namespace flasher
