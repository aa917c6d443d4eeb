/*
 * Reads one data byte by index; a record without data has length 0, so every index throws.
 */
#include "flasher/RecordArricchito.h"

#include "flasher/EFlashImage.h"

#include <string>

namespace flasher {

std::uint8_t RecordArricchito::Data(int index) const {
    if (index < 0 || index >= dataLength_) {
        throw EFlashImage("Record data index out of range: " + std::to_string(index));
    }
    return data_[static_cast<std::size_t>(index)];
}

} // namespace flasher
