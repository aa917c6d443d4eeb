#pragma once

#include "flasher/ProgramLines.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace flasher {

// Whether a program file can be written into the flash, before anything reaches the ECU: every
// data line (S1, S2, S3) is whole hex of the length its count gives and its checksum holds,
// every other line is an S-record or blank, and at least one data byte lands in the image. The
// other S-records (S0, S5 to S9) are taken as the download reads them.
class ProgramFileCheck {
public:
    // Bigger than any file that fills the 128 KiB image: 4 MiB.
    static constexpr std::uintmax_t MaxFileSize = 4u << 20;

    // Data lands in the image at address - base, as the image builder places it.
    explicit ProgramFileCheck(std::uint32_t base = 0) : base_(base) {}

    // Why the line cannot be programmed, or empty when it can.
    std::string Fault(std::string_view line);
    // A data byte of the lines checked so far lands inside the image.
    bool HasImageData() const { return hasImageData_; }

    // Reads and checks the file; its lines but the blank ones. EFlashImage naming the file and,
    // for a faulty line, its number and the reason.
    static ProgramLines Load(const std::string& path);

    static bool IsBlank(std::string_view line);

private:
    std::uint32_t base_;
    bool hasImageData_ = false;
};

} // namespace flasher
