#include "flasher/ProgramFileCheck.h"

#include "flasher/DataStream.h"
#include "flasher/EFlashImage.h"
#include "flasher/ProgramFile.h"
#include "flasher/RecordArricchito.h"
#include "platform/HexText.h"

#include <algorithm>

namespace flasher {

using platform::HexDigits;

namespace {

// "address 000100" or "addresses 000100 to 00010F".
std::string Addresses(std::uint64_t first, std::uint64_t last) {
    if (first == last)
        return "address " + HexDigits(first, 6);
    return "addresses " + HexDigits(first, 6) + " to " + HexDigits(last, 6);
}

std::string Quoted(const std::string& path) {
    return "\"" + path + "\"";
}

} // namespace

std::string ProgramFileCheck::Fault(std::string_view line) {
    faultLine_ = ++line_;
    if (IsBlank(line))
        return {};
    if (line.size() < 2 || line[0] != 'S' || line[1] < '0' || line[1] > '9')
        return "not an S-record";
    const char type = line[1];
    // The header's text is the download's business only as far as it reads it.
    if (type == '0')
        return {};
    if (type == '4')
        return "S4 is a reserved record type";
    if (std::string fault = record_.Read(line); !fault.empty())
        return fault;

    if (type == '5' || type == '6') {
        const std::uint64_t counted = record_.Address();
        if (counted != dataLines_)
            return std::string(line.substr(0, 2)) + " counts " + std::to_string(counted) +
                   " data records, the file has " + std::to_string(dataLines_) + " before it";
        return {};
    }
    if (type > '3')
        return {};
    ++dataLines_;
    return PlaceData(line);
}

std::string ProgramFileCheck::PlaceData(std::string_view line) {
    const RecordArricchito record(line);
    const std::uint32_t length = record.DataLength();
    // Unsigned on purpose, as the image builder does: an address below the base is far out, and
    // a line that starts past the image lands nowhere in it.
    const std::uint32_t offset = record.Address() - base_;
    std::uint32_t inside = 0;
    if (offset <= DataStream::ImageSize)
        inside = std::min(length, DataStream::ImageSize - offset);

    if (inside > 0) {
        // An earlier line's data outside the image were no fault while none lay inside.
        if (outsideLine_ != 0) {
            faultLine_ = outsideLine_;
            return outsideFault_;
        }
        if (writer_.empty())
            writer_.assign(DataStream::ImageSize, 0);
        for (std::uint32_t j = 0; j < inside; ++j) {
            const std::uint32_t earlier = writer_[offset + j];
            if (earlier == 0)
                continue;
            std::uint32_t end = j;
            while (end < inside && writer_[offset + end] == earlier)
                ++end;
            return "writes " +
                   Addresses(std::uint64_t{record.Address()} + j,
                             std::uint64_t{record.Address()} + end - 1) +
                   ", which line " + std::to_string(earlier) + " writes too";
        }
        std::fill_n(writer_.begin() + offset, inside, static_cast<std::uint32_t>(line_));
        hasImageData_ = true;
    }
    if (inside < length) {
        const std::string fault = Addresses(std::uint64_t{record.Address()} + inside,
                                            std::uint64_t{record.Address()} + length - 1) +
                                  (inside + 1 == length ? " lies" : " lie") +
                                  " outside the 128 KiB image (" + ImageRange() + ")";
        if (hasImageData_)
            return fault;
        if (outsideLine_ == 0) {
            outsideLine_ = line_;
            outsideFault_ = fault;
        }
    }
    return {};
}

std::string ProgramFileCheck::ImageRange() const {
    return HexDigits(base_, 6) + " to " +
           HexDigits(std::uint64_t{base_} + DataStream::ImageSize - 1, 6);
}

ProgramLines ProgramFileCheck::Load(const std::string& path) {
    ProgramFileCheck check;
    ProgramLines lines;
    const bool fits = ForEachProgramLine(path, MaxFileSize, [&](std::string_view line) {
        const std::string fault = check.Fault(line);
        if (!fault.empty())
            throw EFlashImage("File " + Quoted(path) + ", line " +
                              std::to_string(check.FaultLine()) + ": " + fault);
        if (!IsBlank(line))
            lines.Add(line);
    });
    if (!fits)
        throw EFlashImage("File " + Quoted(path) +
                          " is over 4 MiB: too big for a program of the 128 KiB image");
    if (!check.HasImageData())
        throw EFlashImage("File " + Quoted(path) + " has no data byte for the image (addresses " +
                          check.ImageRange() + ")");
    return lines;
}

} // namespace flasher
