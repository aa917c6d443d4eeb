#pragma once

#include "flasher/kernels/Kernels.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

// Bytes that differ from kernel to kernel, as two builds of a kernel do.
inline std::vector<std::uint8_t> KernelBytes(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(count);
    for (std::uint8_t& b : bytes)
        b = static_cast<std::uint8_t>(random());
    return bytes;
}

inline std::string HexNumber(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

// A kernel file as a maker's tools write one: srec_cat places `bytes` at the CPU's base
// address with a header and an end line carrying the entry address (0 for the H83048, whose
// end line is S9, else the base), `blockSize` data bytes a line. `extra` goes on srec_cat's
// command line after the output. The path of the file written into `folder` as `name`.
inline std::string SrecCatKernel(const std::string& folder, const std::string& name, int cpuCode,
                                 const std::vector<std::uint8_t>& bytes, const std::string& label,
                                 int blockSize = 16, std::vector<std::string> extra = {}) {
    const flasher::KernelCpu& cpu = flasher::KernelFor(cpuCode);
    const std::string binary = folder + "/" + name + ".bin";
    WriteWholeFile(binary, std::string(bytes.begin(), bytes.end()));
    const std::string path = folder + "/" + name;
    const std::uint32_t entry = cpu.endRecordType == 9 ? 0 : cpu.baseAddress;
    std::vector<std::string> argv = {"/usr/bin/srec_cat",
                                     binary,
                                     "-binary",
                                     "-offset",
                                     HexNumber(cpu.baseAddress),
                                     "-o",
                                     path,
                                     "-header",
                                     label,
                                     "-execution-start-address",
                                     HexNumber(entry),
                                     "-disable=data-count",
                                     "-output_block_size",
                                     std::to_string(blockSize)};
    // 32-bit addresses and an S7 end line even where the entry address would fit in fewer.
    if (cpu.dataRecordType == 3)
        argv.push_back("-address-length=4");
    argv.insert(argv.end(), extra.begin(), extra.end());
    const ProgramRun run = RunProgram(argv, {folder});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    return path;
}

// What srec_cat reads from a kernel file: its data moved down from the CPU's base address to 0.
inline std::vector<std::uint8_t> SrecCatBytes(const std::string& path, int cpuCode) {
    const flasher::KernelCpu& cpu = flasher::KernelFor(cpuCode);
    const std::string out = path + ".read.bin";
    const ProgramRun run = RunProgram({"/usr/bin/srec_cat", path, "-offset",
                                       "-" + HexNumber(cpu.baseAddress), "-o", out, "-binary"},
                                      {std::filesystem::path(path).parent_path().string()});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string bytes = ReadWholeFile(out);
    return {bytes.begin(), bytes.end()};
}
