#pragma once

#include "flasher/Record.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace flasher {

// The 128 KiB flash image and its 4096 programming blocks of 32 bytes.
class DataStream {
public:
    static constexpr std::uint32_t ImageSize = 0x20000;
    static constexpr int BlockSize = 32;
    static constexpr int Blocks = static_cast<int>(ImageSize) / BlockSize;

    // All bytes 0xFF (erased flash), length 0.
    DataStream();

    // Places the data records at their address less `base`; records outside the image are
    // ignored. The length follows the last byte written, so records are expected in
    // ascending address order.
    bool Build(const Record* records, int count, std::uint32_t base);

    int ImageLength() const { return length_; }
    std::uint32_t ImageBase() const { return base_; }
    // All ImageSize bytes of the image.
    std::span<const std::uint8_t> Image() const { return image_; }

    int BlockCount() const { return Blocks; }
    // Block accessors raise EFlashImage for an index outside 0..BlockCount()-1.
    std::uint32_t BlockAddress(int block) const;
    int BlockResult(int block) const;
    void SetBlockResult(int block, int result);
    bool IsBlockBlank(int block) const;
    std::span<const std::uint8_t, BlockSize> BlockData(int block) const;

private:
    struct Block {
        std::uint32_t address = 0;
        int result = 0; // the kernel's report while programming
        std::array<std::uint8_t, BlockSize> data{};
    };

    const Block& At(int block) const;

    std::uint32_t base_ = 0;
    int length_ = 0;
    std::vector<std::uint8_t> image_;
    std::vector<Block> blocks_;
};

} // namespace flasher
