#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

// A program image of random bytes over the given address ranges, written as a .kpg by
// srecord's srec_cat; `expected` is the flash it must leave behind (0xFF outside the ranges).
struct GeneratedImage {
    std::string kpgPath;
    std::vector<std::uint8_t> expected;
    int nonBlankBlocks = 0;
};

inline GeneratedImage MakeGeneratedImage(const std::string& folder,
                                         const std::vector<std::pair<unsigned, unsigned>>& ranges,
                                         unsigned seed = 1234) {
    GeneratedImage out;
    std::vector<std::uint8_t> bytes(0x20000);
    std::mt19937 random(seed);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(random());
    // An erased-looking run inside the data: its blocks are blank and must not be sent.
    for (unsigned i = 0x400; i < 0x480; ++i)
        bytes[i] = 0xFF;
    const std::string bin = folder + "/random.bin";
    std::ofstream(bin, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));

    std::string crop;
    out.expected.assign(bytes.size(), 0xFF);
    for (const auto& [from, to] : ranges) {
        crop += " " + std::to_string(from) + " " + std::to_string(to);
        for (unsigned i = from; i < to; ++i)
            out.expected[i] = bytes[i];
    }
    out.kpgPath = folder + "/generated.kpg";
    const std::string command = "srec_cat " + bin + " -binary -crop" + crop + " -o " + out.kpgPath +
                                " -motorola -address-length=3 >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        out.kpgPath.clear();
    for (std::size_t block = 0; block < out.expected.size() / 32; ++block)
        for (std::size_t i = 0; i < 32; ++i)
            if (out.expected[block * 32 + i] != 0xFF) {
                ++out.nonBlankBlocks;
                break;
            }
    return out;
}
