// S-record lines of a program file into the flash image: the line reader refuses only text after
// a DOS end of file, the image builder fails on no lines; every data byte inside the image lands
// where its record says, and a data line that the program file check accepts is read exactly.
#include "FuzzFiles.h"
#include "flasher/DataStream.h"
#include "flasher/EFlashImage.h"
#include "flasher/ProgramFile.h"
#include "flasher/ProgramFileCheck.h"
#include "flasher/RecordArricchito.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

using namespace flasher;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte picks the image base, so records below and above it are both exercised.
    std::uint32_t base = 0;
    if (size > 0 && data[0] >= 0xF0)
        base = static_cast<std::uint32_t>(data[0] & 0x0F) << 16;
    std::vector<std::string> lines;
    try {
        lines = ReadProgramLines(fuzz::WriteFile("in.s19", data, size));
    } catch (const EFlashImage& refused) {
        // The one refusal of a readable file: text after a DOS end of file.
        if (std::string(refused.what()).find("more follows the DOS end of file") ==
            std::string::npos)
            std::abort();
        return 0;
    }
    const std::vector<Record> records = ParseRecords(lines);
    if (records.size() != lines.size())
        std::abort();

    // Written back from its fields, an accepted data line gives itself, in upper-case.
    ProgramFileCheck check(base);
    for (const std::string& line : lines) {
        if (!check.Fault(line).empty())
            continue;
        const RecordArricchito record(line);
        if (record.Kind() != Record::KindData)
            continue;
        const int addressDigits = 2 * (line[1] - '1') + 4;
        char text[16];
        std::string again = line.substr(0, 2);
        std::snprintf(text, sizeof text, "%02X%0*X", record.Count(), addressDigits,
                      static_cast<unsigned>(record.Address()));
        again += text;
        for (int j = 0; j < record.DataLength(); ++j) {
            std::snprintf(text, sizeof text, "%02X", record.Data(j));
            again += text;
        }
        std::snprintf(text, sizeof text, "%02X", record.Checksum());
        again += text;
        std::string upper = line;
        for (char& c : upper)
            if (c >= 'a' && c <= 'f')
                c = static_cast<char>(c - 'a' + 'A');
        if (again != upper)
            std::abort();
    }

    auto image = std::make_unique<DataStream>();
    image->Build(records.data(), static_cast<int>(records.size()), base);
    if (image->ImageLength() < 1 || image->ImageLength() > static_cast<int>(DataStream::ImageSize))
        std::abort();

    // The last record to cover a position wins; check that against the image and its blocks.
    std::vector<std::pair<std::uint32_t, std::uint8_t>> written;
    for (const Record& plain : records) {
        RecordArricchito record;
        record.CopyFrom(plain);
        if (record.Kind() != Record::KindData || record.Address() - base > DataStream::ImageSize)
            continue;
        for (int j = 0; j < record.DataLength(); ++j) {
            const std::uint32_t at = record.Address() - base + static_cast<std::uint32_t>(j);
            if (at < DataStream::ImageSize)
                written.emplace_back(at, record.Data(j));
        }
    }
    std::vector<std::int16_t> expected(DataStream::ImageSize, -1);
    for (const auto& [at, value] : written)
        expected[at] = value;
    const auto bytes = image->Image();
    for (const auto& [at, value] : written) {
        const int block = static_cast<int>(at) / DataStream::BlockSize;
        if (bytes[at] != expected[at] ||
            image->BlockData(block)[at % DataStream::BlockSize] != expected[at] ||
            (expected[at] != 0xFF && image->IsBlockBlank(block)))
            std::abort();
    }
    return 0;
}
