// fessolt --check: ProgramFileCheck::Load refuses a program file only with EFlashImage naming
// the file; a file it accepts holds, read here on its own, whole S-records with checksums that
// hold, data only inside the 128 KiB image and no byte twice, and the summary --check prints
// counts exactly those bytes in exactly those ranges.
#include "FuzzFiles.h"
#include "flasher/DataStream.h"
#include "flasher/EFlashImage.h"
#include "flasher/HeadlessCheck.h"
#include "flasher/ProgramFileCheck.h"
#include "flasher/ProgramSummary.h"
#include "flasher/kernels/Kernels.h"

#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

using namespace flasher;

namespace {

int Hex(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    std::abort();
}

// Marks the bytes a data line of an accepted file writes; aborts on anything the check
// promised it would refuse.
void MarkData(std::string_view line, std::vector<bool>& written, std::size_t& count) {
    if (line.size() < 4 || line.size() % 2 != 0 || line[0] != 'S')
        std::abort();
    std::vector<unsigned> bytes;
    for (std::size_t i = 2; i < line.size(); i += 2)
        bytes.push_back(static_cast<unsigned>(Hex(line[i]) * 16 + Hex(line[i + 1])));
    unsigned sum = 0;
    for (unsigned byte : bytes)
        sum += byte;
    if (bytes[0] + 1 != bytes.size() || sum % 256 != 0xFF)
        std::abort();
    if (line[1] < '1' || line[1] > '3')
        return;
    const std::size_t addressBytes = static_cast<std::size_t>(line[1] - '1') + 2;
    if (bytes.size() < addressBytes + 2)
        std::abort();
    std::uint64_t address = 0;
    for (std::size_t i = 1; i <= addressBytes; ++i)
        address = address << 8 | bytes[i];
    for (std::size_t i = addressBytes + 1; i + 1 < bytes.size(); ++i, ++address) {
        if (address >= DataStream::ImageSize || written[address])
            std::abort();
        written[address] = true;
        ++count;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::UseFolderAsHome();
    const std::string path = fuzz::WriteFile("program.kpg", data, size);
    ProgramLines lines;
    try {
        lines = ProgramFileCheck::Load(path);
    } catch (const EFlashImage& refused) {
        if (std::string(refused.what()).find("\"" + path + "\"") == std::string::npos)
            std::abort();
        return 0;
    }
    std::vector<bool> written(DataStream::ImageSize, false);
    std::size_t count = 0;
    for (std::size_t i = 0; i < lines.Size(); ++i) {
        if (ProgramFileCheck::IsBlank(lines[i]))
            std::abort();
        if (lines[i].substr(0, 2) != "S0")
            MarkData(lines[i], written, count);
    }
    if (count == 0)
        std::abort();

    const int cpu = static_cast<int>(size % CpuCount);
    const ProgramSummary summary = ProgramSummary::Of(path, lines, 1000, 8);
    if (summary.DataBytes() != count)
        std::abort();
    std::size_t inRanges = 0;
    std::uint32_t after = 0;
    for (const ProgramSummary::Range& range : summary.Ranges()) {
        if (range.first > range.last || range.last >= DataStream::ImageSize ||
            (inRanges > 0 && range.first <= after))
            std::abort();
        for (std::uint32_t at = range.first; at <= range.last; ++at)
            if (!written[at])
                std::abort();
        inRanges += range.last - range.first + 1;
        after = range.last + 1;
    }
    if (inRanges != count)
        std::abort();

    std::ostringstream out, err;
    if (RunHeadlessCheck(path, cpu, {}, out, err) != 0 || !err.str().empty() || out.str().empty())
        std::abort();
    return 0;
}
