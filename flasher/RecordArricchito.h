#pragma once

#include "flasher/Record.h"

#include <cstdint>

namespace flasher {

// A record with read access to its fields, for the image builder and the tools around it.
class RecordArricchito : public Record {
public:
    using Record::Record;

    std::uint8_t Kind() const { return kind_; }
    std::uint8_t Count() const { return count_; }
    std::uint32_t Address() const { return address_; }
    // A line holds at most 252 data bytes, so the length always fits a byte.
    std::uint8_t DataLength() const { return static_cast<std::uint8_t>(dataLength_); }
    // EFlashImage when index is not below the data length.
    std::uint8_t Data(int index) const;
    std::uint8_t Checksum() const { return checksum_; }
};

} // namespace flasher
