// fessolt --download with the maker's kernel files: the kernel of the folder given, of the
// user's kernels folder, or the built-in one, each said in the output and kept in the record;
// a kernel file that cannot be used refused before a byte reaches the ECU.
#include "flasher/kernels/BootKernel.h"
#include "tests/e2e/Station.h"
#include "tests/flasher/GeneratedImage.h"
#include "tests/flasher/kernels/SrecCatKernel.h"
#include "tools/ecusim/FlashSim.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace ecusim;

namespace {

struct KernelRow {
    const char* name;
    // Puts the kernel files where the row wants them; the arguments fessolt gets for them, and
    // the kernel file ecusim expects (empty: the built-in one).
    std::function<void(const Station&, std::vector<std::string>& args, std::string& expected)>
        place;
    int status;
    // The kernel line fessolt prints, or the start of its refusal on standard error.
    std::function<std::string(const Station&, const std::string& expected)> said;
};

void PrintTo(const KernelRow& row, std::ostream* out) {
    *out << row.name;
}

const std::vector<std::uint8_t> kMakers = KernelBytes(1200, 7);

std::string MakersKernel(const std::string& folder) {
    std::filesystem::create_directories(folder);
    return SrecCatKernel(folder, "H8S2345.kpg", flasher::CpuH8S2345, kMakers, "MAKER H8S V3");
}

std::string KernelLine(const std::string& origin, const std::string& label,
                       const std::string& sha256) {
    return "Kernel H8S2345: " + origin + " \"" + label + "\", SHA-256 " + sha256;
}

class KernelFiles : public ::testing::TestWithParam<KernelRow> {};

TEST_P(KernelFiles, TheKernelUsedIsSaidAndKeptOrRefusedBeforeAnyByte) {
    const KernelRow& row = GetParam();
    Station station;
    const GeneratedImage image = MakeGeneratedImage(station.folder.Path(), {{0x0, 0x400}});
    ASSERT_FALSE(image.kpgPath.empty()) << "srec_cat failed";
    std::vector<std::string> args = {"--download", image.kpgPath};
    std::string expected;
    row.place(station, args, expected);
    FlashOptions options;
    options.flashOut = station.folder / "flash.bin";
    options.kernelPath = expected;
    FlashSim sim(options);
    sim.Start();
    args.insert(args.end(), {"--port", "COM1=" + sim.SlavePath()});

    const ProgramRun run = station.Run(FESSOLT_PATH, args);
    EXPECT_EQ(run.status, row.status) << run.err;
    const std::vector<QJsonObject> records = station.History();
    if (row.status != 0) {
        EXPECT_THAT(run.err, ::testing::StartsWith(row.said(station, expected))) << run.err;
        EXPECT_EQ(sim.BytesReceived(), 0u);
        EXPECT_TRUE(records.empty());
        return;
    }
    const std::string line = row.said(station, expected);
    EXPECT_THAT(run.out, ::testing::HasSubstr("Attuale baudrate : 38400\n" + line + "\n"));
    EXPECT_EQ(ReadWholeFile(station.folder / "flash.bin"),
              std::string(image.expected.begin(), image.expected.end()));
    ASSERT_EQ(records.size(), 1u);
    const QJsonObject& r = records[0];
    EXPECT_EQ(S(r["result"]), "ok");
    EXPECT_EQ(S(r["kernel_source"]), expected.empty() ? "built-in" : expected);
    EXPECT_EQ(S(r["kernel_label"]), expected.empty() ? "KERNEL H8S2345 V2.01" : "MAKER H8S V3");
    EXPECT_EQ(S(r["kernel_sha256"]).size(), 64u);
    if (!expected.empty()) {
        EXPECT_EQ(S(r["kernel_sha256"]), Sha256(expected));
    }
}

const KernelRow kRows[] = {
    {"builtIn", [](const Station&, std::vector<std::string>&, std::string&) {}, 0,
     [](const Station&, const std::string&) {
         return KernelLine("built-in", "KERNEL H8S2345 V2.01",
                           flasher::BootKernel::BuiltIn(flasher::CpuH8S2345).Sha256());
     }},
    {"folderGiven",
     [](const Station& s, std::vector<std::string>& args, std::string& expected) {
         expected = MakersKernel(s.folder / "makers");
         args.insert(args.end(), {"--kernels", s.folder / "makers"});
     },
     0,
     [](const Station&, const std::string& expected) {
         return KernelLine(expected, "MAKER H8S V3", Sha256(expected));
     }},
    {"usersFolder",
     [](const Station& s, std::vector<std::string>&, std::string& expected) {
         expected = MakersKernel(s.folder / "data/dravina/kernels");
     },
     0,
     [](const Station&, const std::string& expected) {
         return KernelLine(expected, "MAKER H8S V3", Sha256(expected));
     }},
    {"folderGivenWithoutTheFile",
     [](const Station& s, std::vector<std::string>& args, std::string&) {
         std::filesystem::create_directories(s.folder / "empty");
         args.insert(args.end(), {"--kernels", s.folder / "empty"});
     },
     2,
     [](const Station& s, const std::string&) {
         return "Kernel folder \"" + s.folder / "empty" + "\" holds no H8S2345.kpg";
     }},
    {"brokenFileInTheUsersFolder",
     [](const Station& s, std::vector<std::string>&, std::string&) {
         const std::string path = MakersKernel(s.folder / "data/dravina/kernels");
         std::string text = ReadWholeFile(path);
         // The second line's checksum, one off.
         const std::size_t end = text.find('\n', text.find('\n') + 1);
         char& digit = text[end - 1 - (text[end - 1] == '\r' ? 1 : 0)];
         digit = digit == '0' ? '1' : '0';
         WriteWholeFile(path, text);
     },
     2,
     [](const Station& s, const std::string&) {
         return "Kernel file \"" + s.folder / "data/dravina/kernels/H8S2345.kpg" +
                "\", line 2: checksum ";
     }},
};

INSTANTIATE_TEST_SUITE_P(Rows, KernelFiles, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
