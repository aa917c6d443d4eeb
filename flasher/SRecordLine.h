#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace flasher {

// One S-record line taken apart and checked as S-record tools check it: "S", a type digit,
// then hex pairs from the count to the checksum, as many as the count gives, with room for the
// type's address and a checksum that holds.
class SRecordLine {
public:
    // Why `line` is no such line ("not an S-record", "checksum FF where the line's bytes give
    // FC", ...), or empty when it is one; its type and bytes are this line's then.
    std::string Read(std::string_view line);

    int Type() const { return type_; }
    // From the count to the checksum.
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
    // The address field, after the count.
    std::uint64_t Address() const;

    // The address field's size of a type: 2, 3 or 4 bytes; 0 for S4, which has none defined.
    static int AddressBytes(int type);
    // Nothing but blanks and tabs: no record, and no fault.
    static bool IsBlank(std::string_view line);
    // A hex digit's value, either case; -1 for any other character.
    static int HexValue(char c);

private:
    int type_ = 0;
    std::vector<std::uint8_t> bytes_;
};

} // namespace flasher
