#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace flasher {

// One Motorola S-record line as read. The checksum is kept but never tested: a corrupt line is
// programmed as read.
class Record {
public:
    static constexpr std::uint8_t KindHeader = 0; // S0
    static constexpr std::uint8_t KindData = 1;   // S1, S2, S3
    static constexpr std::uint8_t KindEnd = 2;    // S7, S8, S9
    static constexpr std::uint8_t KindOther = 3;

    Record() = default;
    // Never fails: a malformed field reads as the digits it begins with, or 0. Hex digits may be
    // upper- or lower-case.
    explicit Record(std::string_view line);

    void CopyFrom(const Record& other);

protected:
    std::uint8_t kind_ = KindOther;
    std::uint8_t count_ = 0;
    std::uint32_t address_ = 0; // data records only
    int dataLength_ = 0;        // data records only
    std::vector<std::uint8_t> data_;
    std::uint8_t checksum_ = 0; // data records only
};

} // namespace flasher
