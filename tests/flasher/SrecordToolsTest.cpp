// Our reader and kernels checked against Debian's srecord tools (package srecord).
#include "flasher/DataStream.h"
#include "flasher/ProgramFile.h"
#include "flasher/kernels/Kernels.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <vector>

using namespace flasher;
namespace {

// A status of -1 means that the command could not be started or did not exit by itself.
struct ShellRun {
    int status;
    std::string output; // stdout and stderr together
};

ShellRun Shell(const std::string& command) {
    ShellRun run{-1, {}};
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    char buffer[512];
    // A line longer than the buffer arrives in pieces, which the appending joins again.
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        run.output += buffer;
    }
    const int status = ::pclose(pipe);
    // pclose returns a wait status, not the exit code, so the code has to be unpacked; death by a
    // signal becomes -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Single quotes keep the shell from splitting the path at blanks or expanding a $ in it. The path
// itself must hold no single quote.
std::string Quoted(const std::string& path) {
    return "'" + path + "'";
}

class SrecordTools : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so missing tools give one clear
    // message.
    void SetUp() override {
        ASSERT_EQ(Shell("command -v srec_cat && command -v srec_info").status, 0)
            << "srec_cat/srec_info missing: scripts/setup installs the srecord package";
    }

    // srec_info must accept the file without a single warning (checksums, order, overlaps).
    static std::string CleanInfo(const std::string& path) {
        const ShellRun info = Shell("srec_info " + Quoted(path));
        EXPECT_EQ(info.status, 0) << info.output;
        EXPECT_EQ(info.output.find("warning"), std::string::npos) << info.output;
        return info.output;
    }

    // The file as srec_cat lays it out: moved down by `base`, 0xFF wherever nothing is set.
    static std::string SrecCatImage(const TempFolder& tmp, const std::string& path,
                                    std::uint32_t base) {
        char offset[32];
        // A kernel based at 0xFFF400 is shifted by -0xFFF400 and so begins at byte 0 of the
        // output. With a base of 0 the option is left out.
        std::snprintf(offset, sizeof offset, "-offset -0x%X", base);
        const std::string out = tmp / "out.bin";
        // The fill range ends before 0x20000, which makes the output 131072 bytes long whatever
        // the records cover.
        const ShellRun cat = Shell("srec_cat " + Quoted(path) + " " + (base ? offset : "") +
                                   " -fill 0xFF 0 0x20000 -o " + Quoted(out) + " -binary");
        EXPECT_EQ(cat.status, 0) << cat.output;
        // srec_cat prints nothing when all is well, so a mere warning fails the test as well.
        EXPECT_EQ(cat.output, "");
        return ReadWholeFile(out);
    }

    // Gives the image the type ReadWholeFile returns, so that == compares length and content in
    // one go.
    static std::string ImageBytes(const DataStream& stream) {
        const auto image = stream.Image();
        return {image.begin(), image.end()};
    }
};

TEST_F(SrecordTools, SampleProgramReadsAsSrecCatLaysItOut) {
    TempFolder tmp;
    const std::string sample = FLASHER_SAMPLE_KPG;
    const std::string info = CleanInfo(sample);
    EXPECT_NE(info.find("Execution Start Address"), std::string::npos) << info;

    const std::vector<Record> records = ParseRecords(ReadProgramLines(sample));
    // Keeps the comparison below from passing on a file that was read as almost nothing.
    EXPECT_GE(records.size(), 200u);
    DataStream stream;
    stream.Build(records.data(), static_cast<int>(records.size()), 0);

    const std::string expected = SrecCatImage(tmp, sample, 0);
    ASSERT_EQ(expected.size(), DataStream::ImageSize);
    // EXPECT_TRUE prints just the message; EXPECT_EQ would dump both images on a mismatch.
    EXPECT_TRUE(ImageBytes(stream) == expected) << "image differs from srec_cat's";
    // The records are in ascending order, so the length reaches the highest byte set.
    EXPECT_EQ(static_cast<std::size_t>(stream.ImageLength()),
              expected.find_last_not_of('\xFF') + 1);
}

TEST_F(SrecordTools, EveryKernelIsValidAndBuildsAsSrecCatLaysItOut) {
    for (int code = 0; code < CpuCount; ++code) {
        const KernelCpu& cpu = KernelFor(code);
        SCOPED_TRACE(cpu.name);
        TempFolder tmp;
        std::string text;
        for (const std::string& line : KernelLines(code)) {
            text += line + "\n";
        }
        const std::string path = tmp / "kernel.srec";
        WriteWholeFile(path, text);

        const std::string info = CleanInfo(path);
        // srec_info's own view of the header text and of the one data range.
        EXPECT_NE(info.find(std::string("Header: \"KERNEL ") + cpu.name + " V"), std::string::npos)
            << info;
        // The submatches point into info, so info must stay alive and unchanged while they are
        // read.
        std::smatch range;
        ASSERT_TRUE(
            std::regex_search(info, range, std::regex(R"(Data:\s+([0-9A-F]+) - ([0-9A-F]+)\s*$)")))
            << info;
        EXPECT_EQ(std::stoul(range[1], nullptr, 16), cpu.baseAddress);
        const DataStream image = BuildKernelImage(code);
        // The printed end address is the last byte itself, hence the -1: 1474 bytes from 0xFFF400
        // end at 0xFFF9C1.
        EXPECT_EQ(std::stoul(range[2], nullptr, 16),
                  cpu.baseAddress + static_cast<std::uint32_t>(image.ImageLength()) - 1);

        EXPECT_TRUE(ImageBytes(image) == SrecCatImage(tmp, path, cpu.baseAddress))
            << "kernel image differs from srec_cat's";
    }
}

TEST_F(SrecordTools, ToolsRefuseAKernelLineWithAWrongChecksum) {
    // Shows the checks above have teeth: one altered checksum digit is caught.
    TempFolder tmp;
    // A copy, so the altered digit stays in this test.
    std::vector<std::string> lines = KernelLines(CpuH8S2345);
    std::string& line = lines[10];
    // The last character is the checksum's low digit. Both branches change it, and the data before
    // it stays as it was.
    line.back() = line.back() == '0' ? '1' : '0';
    std::string text;
    for (const std::string& l : lines) {
        text += l + "\n";
    }
    WriteWholeFile(tmp / "bad.srec", text);
    const ShellRun info = Shell("srec_info " + Quoted(tmp / "bad.srec"));
    EXPECT_NE(info.status, 0) << info.output;
    EXPECT_NE(info.output.find("checksum"), std::string::npos) << info.output;
}

} // namespace
