#include "flasher/SRecordLine.h"

#include "platform/HexText.h"

namespace flasher {

using platform::HexDigits;

int SRecordLine::HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

int SRecordLine::AddressBytes(int type) {
    switch (type) {
    case 0:
    case 1:
    case 5:
    case 9:
        return 2;
    case 2:
    case 6:
    case 8:
        return 3;
    case 3:
    case 7:
        return 4;
    default:
        return 0;
    }
}

bool SRecordLine::IsBlank(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

std::string SRecordLine::Read(std::string_view line) {
    if (line.size() < 2 || line[0] != 'S' || line[1] < '0' || line[1] > '9')
        return "not an S-record";
    type_ = line[1] - '0';
    for (std::size_t i = 2; i < line.size(); ++i)
        if (HexValue(line[i]) < 0)
            return "character " + std::to_string(i + 1) + " is not a hex digit";
    if (line.size() < 4)
        return "the line ends before its count";
    const unsigned count = static_cast<unsigned>(HexValue(line[2]) << 4 | HexValue(line[3]));
    if (count < static_cast<unsigned>(AddressBytes(type_)) + 1)
        return "count " + HexDigits(count, 2) + " leaves no room for the address and the checksum";
    const std::size_t wanted = 4 + 2 * std::size_t{count};
    if (line.size() != wanted)
        return std::to_string(line.size()) + " characters where its count " + HexDigits(count, 2) +
               " wants " + std::to_string(wanted);
    bytes_.clear();
    for (std::size_t i = 2; i < line.size(); i += 2)
        bytes_.push_back(static_cast<std::uint8_t>(HexValue(line[i]) << 4 | HexValue(line[i + 1])));
    // The count, the address and the data; the checksum is their sum's complement.
    unsigned sum = 0;
    for (std::size_t i = 0; i + 1 < bytes_.size(); ++i)
        sum += bytes_[i];
    const unsigned checksum = ~sum & 0xFFu;
    if (bytes_.back() != checksum)
        return "checksum " + HexDigits(bytes_.back(), 2) + " where the line's bytes give " +
               HexDigits(checksum, 2);
    return {};
}

std::uint64_t SRecordLine::Address() const {
    std::uint64_t address = 0;
    for (std::size_t i = 1; i <= static_cast<std::size_t>(AddressBytes(type_)); ++i)
        address = address << 8 | bytes_[i];
    return address;
}

} // namespace flasher
