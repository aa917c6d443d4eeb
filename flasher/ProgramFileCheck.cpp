#include "flasher/ProgramFileCheck.h"

#include "flasher/DataStream.h"
#include "flasher/EFlashImage.h"
#include "flasher/ProgramFile.h"
#include "flasher/RecordArricchito.h"

#include <algorithm>
#include <cstdio>

namespace flasher {

namespace {

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

unsigned HexValue(char c) {
    if (c <= '9')
        return static_cast<unsigned>(c - '0');
    return static_cast<unsigned>((c | 0x20) - 'a' + 10);
}

std::string Hex2(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", value & 0xFFu);
    return text;
}

// An address as the other texts give it: six digits at least.
std::string Hex6(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%06llX", static_cast<unsigned long long>(value));
    return text;
}

// "address 000100" or "addresses 000100 to 00010F".
std::string Addresses(std::uint64_t first, std::uint64_t last) {
    if (first == last)
        return "address " + Hex6(first);
    return "addresses " + Hex6(first) + " to " + Hex6(last);
}

std::string Quoted(const std::string& path) {
    return "\"" + path + "\"";
}

// The address field's size of each S-record type that has one; 0 for S0 and S4.
std::size_t AddressBytes(char type) {
    switch (type) {
    case '1':
    case '5':
    case '9':
        return 2;
    case '2':
    case '6':
    case '8':
        return 3;
    case '3':
    case '7':
        return 4;
    default:
        return 0;
    }
}

} // namespace

bool ProgramFileCheck::IsBlank(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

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

    const std::size_t addressBytes = AddressBytes(type);
    for (std::size_t i = 2; i < line.size(); ++i)
        if (!IsHexDigit(line[i]))
            return "character " + std::to_string(i + 1) + " is not a hex digit";
    if (line.size() < 4)
        return "the line ends before its count";

    const auto byteAt = [line](std::size_t index) {
        return HexValue(line[2 + 2 * index]) * 16 + HexValue(line[3 + 2 * index]);
    };
    const std::size_t count = byteAt(0);
    if (count < addressBytes + 1)
        return "count " + Hex2(static_cast<unsigned>(count)) +
               " leaves no room for the address and the checksum";
    const std::size_t wanted = 4 + 2 * count;
    if (line.size() != wanted)
        return std::to_string(line.size()) + " characters where its count " +
               Hex2(static_cast<unsigned>(count)) + " wants " + std::to_string(wanted);

    // The count, the address and the data; the checksum is their sum's complement.
    unsigned sum = 0;
    for (std::size_t i = 0; i < count; ++i)
        sum += byteAt(i);
    const unsigned checksum = ~sum & 0xFFu;
    if (byteAt(count) != checksum)
        return "checksum " + Hex2(byteAt(count)) + " where the line's bytes give " + Hex2(checksum);

    if (type == '5' || type == '6') {
        std::size_t counted = 0;
        for (std::size_t i = 1; i <= addressBytes; ++i)
            counted = counted * 256 + byteAt(i);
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
    return Hex6(base_) + " to " + Hex6(std::uint64_t{base_} + DataStream::ImageSize - 1);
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
