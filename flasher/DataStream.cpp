/*
 * Lays program records out as a flash image and cuts it into programming blocks. Build writes the
 * data bytes into image_ and then copies them into blocks_, which is what the block accessors
 * read. Bytes that no record covers stay 0xFF, and a block made up of these alone counts as blank.
 */
#include "flasher/DataStream.h"

#include "flasher/EFlashImage.h"
#include "flasher/RecordArricchito.h"

#include <algorithm>
#include <string>

namespace flasher {

DataStream::DataStream() : image_(ImageSize, 0xFF), blocks_(Blocks) {
    for (int i = 0; i < Blocks; ++i) {
        blocks_[static_cast<std::size_t>(i)].address = static_cast<std::uint32_t>(i * BlockSize);
        blocks_[static_cast<std::size_t>(i)].data.fill(0xFF);
    }
}

bool DataStream::Build(const Record* records, int count, std::uint32_t base) {
    base_ = base;
    std::uint32_t last = 0;
    for (int i = 0; i < count; ++i) {
        RecordArricchito record;
        record.CopyFrom(records[i]);
        if (record.Kind() != Record::KindData) {
            continue;
        }
        // Unsigned on purpose: an address below the base gives a huge offset and is skipped.
        const std::uint32_t offset = record.Address() - base;
        if (offset > ImageSize) {
            continue;
        }
        for (int j = 0; j < record.DataLength(); ++j) {
            const std::uint32_t position = offset + static_cast<std::uint32_t>(j);
            // A record that starts inside the image and runs over its end keeps the part that
            // fits: from offset 0x1FFFE two bytes are stored, the rest dropped.
            if (position < ImageSize) {
                image_[position] = record.Data(j);
                // For a record of 16 bytes at offset 0x100 this ends at 0x10F, which gives a
                // length of 0x110.
                last = position;
            }
        }
    }
    length_ = static_cast<int>(last) + 1;

    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        Block& block = blocks_[i];
        block.address = static_cast<std::uint32_t>(i * BlockSize);
        std::copy_n(image_.begin() + static_cast<std::ptrdiff_t>(block.address), BlockSize,
                    block.data.begin());
    }
    return true;
}

const DataStream::Block& DataStream::At(int block) const {
    if (block < 0 || block >= Blocks) {
        throw EFlashImage("Block index out of range: " + std::to_string(block));
    }
    return blocks_[static_cast<std::size_t>(block)];
}

std::uint32_t DataStream::BlockAddress(int block) const {
    return At(block).address;
}

int DataStream::BlockResult(int block) const {
    return At(block).result;
}

void DataStream::SetBlockResult(int block, int result) {
    // Called for its range check alone: it throws before the write below can touch a wrong index.
    At(block);
    blocks_[static_cast<std::size_t>(block)].result = result;
}

bool DataStream::IsBlockBlank(int block) const {
    const Block& b = At(block);
    return std::all_of(b.data.begin(), b.data.end(), [](std::uint8_t v) { return v == 0xFF; });
}

std::span<const std::uint8_t, DataStream::BlockSize> DataStream::BlockData(int block) const {
    // The span points into this object's own block, so it must not outlive the DataStream, and a
    // later Build changes what it shows.
    return At(block).data;
}

} // namespace flasher
