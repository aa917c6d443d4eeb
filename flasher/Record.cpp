#include "flasher/Record.h"

#include "platform/HexText.h"

namespace flasher {

using namespace platform;

namespace {

// Characters from 1-based position `from`, as many of `length` as the line has.
std::string_view Field(std::string_view line, std::size_t from, std::size_t length) {
    if (from > line.size()) {
        return {};
    }
    return line.substr(from - 1, length);
}

// A hex field of at most 8 characters. S-record tools write lower-case digits as well, so they
// read as upper-case ones; the ECU link's hex stays upper-case only.
std::uint32_t ReadField(std::string_view line, std::size_t from, std::size_t length) {
    const std::string_view field = Field(line, from, length);
    char digits[8];
    for (std::size_t i = 0; i < field.size(); ++i) {
        const char c = field[i];
        digits[i] = c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return ReadHexText(std::string_view(digits, field.size()));
}

std::uint8_t ReadByte(std::string_view line, std::size_t from) {
    return static_cast<std::uint8_t>(ReadField(line, from, 2));
}

} // namespace

Record::Record(std::string_view line) {
    const std::string_view type = Field(line, 1, 2);
    std::size_t addressDigits = 0;
    if (type == "S0") {
        kind_ = KindHeader;
    } else if (type == "S1" || type == "S2" || type == "S3") {
        kind_ = KindData;
        addressDigits = type == "S1" ? 4 : type == "S2" ? 6 : 8;
    } else if (type == "S7" || type == "S8" || type == "S9") {
        kind_ = KindEnd;
    }
    count_ = ReadByte(line, 3);
    if (kind_ != KindData) {
        return;
    }

    // The count covers the address bytes, the data and the checksum.
    const int length = count_ - static_cast<int>(addressDigits / 2) - 1;
    if (length < 0) {
        // Too short to hold its own address: nothing here can be programmed.
        kind_ = KindOther;
        return;
    }
    address_ = ReadField(line, 5, addressDigits);
    const std::size_t firstData = 5 + addressDigits;
    data_.resize(static_cast<std::size_t>(length));
    for (std::size_t j = 0; j < data_.size(); ++j) {
        data_[j] = ReadByte(line, firstData + 2 * j);
    }
    dataLength_ = length;
    checksum_ = ReadByte(line, firstData + 2 * data_.size());
}

void Record::CopyFrom(const Record& other) {
    kind_ = other.kind_;
    count_ = other.count_;
    address_ = other.address_;
    dataLength_ = other.dataLength_;
    data_ = other.data_;
    checksum_ = other.checksum_;
}

} // namespace flasher
