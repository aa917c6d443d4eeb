/*
 * Checks a program file line by line as it is read, so the first faulty line ends the load. Each
 * data line's text is tested before its fields are trusted, because the record parser never fails
 * and can read a bad digit as 0. One checker sees the whole file, since a lack of image data shows
 * only after the last line.
 */
#include "flasher/ProgramFileCheck.h"

#include "flasher/DataStream.h"
#include "flasher/EFlashImage.h"
#include "flasher/ProgramFile.h"
#include "flasher/RecordArricchito.h"

#include <cstdio>

namespace flasher {

namespace {

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

std::string Hex2(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", value & 0xFFu);
    return text;
}

std::string Quoted(const std::string& path) {
    return "\"" + path + "\"";
}

} // namespace

bool ProgramFileCheck::IsBlank(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

std::string ProgramFileCheck::Fault(std::string_view line) {
    if (IsBlank(line))
        return {};
    if (line.size() < 2 || line[0] != 'S' || line[1] < '0' || line[1] > '9')
        return "not an S-record";
    // Other types pass on their first two characters; their count and checksum go untested.
    if (line[1] < '1' || line[1] > '3')
        return {};

    const std::size_t addressBytes = static_cast<std::size_t>(line[1] - '1') + 2;
    for (std::size_t i = 2; i < line.size(); ++i)
        if (!IsHexDigit(line[i]))
            return "character " + std::to_string(i + 1) + " is not a hex digit";
    if (line.size() < 4)
        return "the line ends before its count";

    const RecordArricchito record(line);
    const std::size_t count = record.Count();
    // S1 needs at least 3: two address bytes and the checksum. Below that the parser leaves
    // address and data length at 0.
    if (count < addressBytes + 1)
        return "count " + Hex2(count) + " leaves no room for the address and the checksum";
    // Type and count take 4 characters and each counted byte 2: count 23 hex is 35 bytes, so 74
    // characters.
    const std::size_t wanted = 4 + 2 * count;
    if (line.size() != wanted)
        return std::to_string(line.size()) + " characters where its count " + Hex2(count) +
               " wants " + std::to_string(wanted);

    unsigned sum = record.Count();
    // The shifted address is added unmasked: its higher bits are multiples of 256 and drop out of
    // the final low byte. S1030000FC sums to 3, whose complement is FC.
    for (std::size_t i = 0; i < addressBytes; ++i)
        sum += record.Address() >> (8 * i);
    for (int j = 0; j < record.DataLength(); ++j)
        sum += record.Data(j);
    const unsigned checksum = ~sum & 0xFFu;
    if (record.Checksum() != checksum)
        return "checksum " + Hex2(record.Checksum()) + " where the line's bytes give " +
               Hex2(checksum);

    // Unsigned on purpose, as the image builder does: an address below the base is far out.
    const std::uint32_t offset = record.Address() - base_;
    if (record.DataLength() > 0 && offset < DataStream::ImageSize)
        hasImageData_ = true;
    return {};
}

ProgramLines ProgramFileCheck::Load(const std::string& path) {
    ProgramFileCheck check;
    ProgramLines lines;
    // Blank lines count too, so the number matches the file.
    std::size_t number = 0;
    const bool fits = ForEachProgramLine(path, MaxFileSize, [&](std::string_view line) {
        ++number;
        const std::string fault = check.Fault(line);
        if (!fault.empty())
            throw EFlashImage("File " + Quoted(path) + ", line " + std::to_string(number) + ": " +
                              fault);
        if (!IsBlank(line))
            lines.Add(line);
    });
    if (!fits)
        throw EFlashImage("File " + Quoted(path) +
                          " is over 4 MiB: too big for a program of the 128 KiB image");
    if (!check.HasImageData())
        throw EFlashImage("File " + Quoted(path) +
                          " has no data byte for the image (addresses 000000 to 01FFFF)");
    return lines;
}

} // namespace flasher
