#pragma once

#include "flasher/ProgramLines.h"
#include "flasher/SRecordLine.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace flasher {

// Whether a program file can be written into the flash, before anything reaches the ECU, with
// what S-record tools refuse refused too: every S-record line but S0 (taken as the download
// reads it) is whole hex of the length its count gives and its checksum holds; S4 is reserved;
// a count line (S5, S6) gives the number of data lines (S1, S2, S3) before it; no two data
// lines write the same byte; a line that is no S-record is blank; at least one data byte lands
// in the image, and then none lands outside it.
class ProgramFileCheck {
public:
    // Bigger than any file that fills the 128 KiB image: 4 MiB.
    static constexpr std::uintmax_t MaxFileSize = 4u << 20;

    // Data lands in the image at address - base, as the image builder places it.
    explicit ProgramFileCheck(std::uint32_t base = 0) : base_(base) {}

    // Why the line cannot be programmed, or empty when it can. Lines are numbered in the order
    // they come, from 1, blank ones included.
    std::string Fault(std::string_view line);
    // The number of the line the last fault is about: the line just checked, or an earlier one
    // whose data outside the image became a fault once this line put data inside.
    std::size_t FaultLine() const { return faultLine_; }
    // A data byte of the lines checked so far lands inside the image.
    bool HasImageData() const { return hasImageData_; }

    // Reads and checks the file; its lines but the blank ones. EFlashImage naming the file and,
    // for a faulty line, its number and the reason.
    static ProgramLines Load(const std::string& path);

    static bool IsBlank(std::string_view line) { return SRecordLine::IsBlank(line); }

private:
    // The data line's bytes against the image: written twice, or outside it.
    std::string PlaceData(std::string_view line);
    std::string ImageRange() const;

    std::uint32_t base_;
    std::size_t line_ = 0;
    std::size_t faultLine_ = 0;
    bool hasImageData_ = false;
    std::size_t dataLines_ = 0;
    // The line being checked, taken apart.
    SRecordLine record_;
    // The first line with data outside the image while none lay inside, and what lies outside.
    std::size_t outsideLine_ = 0;
    std::string outsideFault_;
    // The line that wrote each byte of the image, 0 where none did; made with the first byte.
    std::vector<std::uint32_t> writer_;
};

} // namespace flasher
