// Which kernel a download sends: its lines, origin, label and digest, and the image built from it.
#include "flasher/kernels/BootKernel.h"

#include "flasher/kernels/EKernel.h"
#include "flasher/kernels/Kernels.h"
#include "tests/flasher/SRecordText.h"
#include "tests/support/LineText.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace flasher;

namespace {

// sha256sum's digest of the file: the outside judge of ours.
std::string Sha256Sum(const TempFolder& tmp, const std::string& path) {
    // sha256sum prints the digest as 64 hex digits ahead of the file name, so the first 64
    // characters are the digest. A failed run is only recorded here, and the short or empty result
    // goes back to the caller.
    const ProgramRun run = RunProgram({"/usr/bin/sha256sum", path}, {tmp.Path()});
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out.substr(0, 64);
}

// Image() may hold more than the kernel filled, so only the first ImageLength() bytes are taken;
// two images then compare equal when their kernel bytes and lengths do.
std::string ImageBytes(const DataStream& image) {
    const auto bytes = image.Image();
    return {bytes.begin(), bytes.begin() + image.ImageLength()};
}

TEST(BootKernel, BuiltInKernelsSayWhatTheyAreAndHashAsAFileOfTheirLines) {
    // Indexed by CPU code, so the order must follow the codes from 0, and a new CPU needs its
    // entry here or the loop reads past the array's end.
    const char* labels[] = {"KERNEL H83048 V1.03", "KERNEL H8S2345 V2.01",
                            "KERNEL H8S2345_14 V2.01", "KERNEL SH7044 V1.10",
                            "KERNEL SH7044F V1.10"};
    TempFolder tmp;
    for (int cpu = 0; cpu < CpuCount; ++cpu) {
        const std::string name = KernelFor(cpu).name;
        SCOPED_TRACE(name);
        const BootKernel kernel = BootKernel::BuiltIn(cpu);
        const std::string path = tmp / (name + ".kpg");
        // A built-in kernel is hashed as its lines each ended by LF. With CR LF here the two
        // digests would differ, though the lines are the same.
        WriteWholeFile(path, LineText(KernelLines(cpu), "\n"));
        const std::string digest = Sha256Sum(tmp, path);
        // Stops the test when sha256sum gave no whole digest, since the comparisons below would
        // then say nothing about the kernel.
        ASSERT_EQ(digest.size(), 64u);

        EXPECT_EQ(kernel.CpuCode(), cpu);
        EXPECT_TRUE(kernel.IsBuiltIn());
        EXPECT_EQ(kernel.Origin(), "built-in");
        EXPECT_EQ(kernel.Lines(), KernelLines(cpu));
        EXPECT_EQ(kernel.Label(), labels[cpu]);
        EXPECT_EQ(kernel.Sha256(), digest);
        EXPECT_EQ(kernel.Summary(),
                  "Kernel " + name + ": built-in \"" + labels[cpu] + "\", SHA-256 " + digest);

        // A file holding just those lines is the same kernel, by its digest too.
        const BootKernel file = BootKernel::FromFile(path, cpu);
        EXPECT_FALSE(file.IsBuiltIn());
        EXPECT_EQ(file.Origin(), path);
        EXPECT_EQ(file.Sha256(), kernel.Sha256());
        EXPECT_EQ(file.Summary(),
                  "Kernel " + name + ": " + path + " \"" + labels[cpu] + "\", SHA-256 " + digest);
        // One image is built from the file and one from the CPU code alone; both must give the
        // same bytes.
        EXPECT_EQ(ImageBytes(BuildKernelImage(file)), ImageBytes(BuildKernelImage(cpu)));
    }
}

TEST(BootKernel, AFileIsHashedAsItsBytesStand) {
    TempFolder tmp;
    const std::string path = tmp / "H8S2345.kpg";
    // The mark, the CRs and the final 0x1A are dropped from Lines() but stay in the digest, so it
    // matches sha256sum's and differs from the built-in kernel's, whose lines are the same.
    WriteWholeFile(path, "\xEF\xBB\xBF" + LineText(KernelLines(CpuH8S2345), "\r\n") + "\x1A");
    const BootKernel kernel = BootKernel::FromFile(path, CpuH8S2345);
    EXPECT_EQ(kernel.Lines(), KernelLines(CpuH8S2345));
    EXPECT_EQ(kernel.Sha256(), Sha256Sum(tmp, path));
    EXPECT_NE(kernel.Sha256(), BootKernel::BuiltIn(CpuH8S2345).Sha256());
    const DataStream image = BuildKernelImage(kernel);
    // The 93 data lines give 92 * 16 + 2 = 1474 bytes.
    EXPECT_EQ(image.ImageLength(), 1474);
    EXPECT_EQ(image.ImageBase(), 0xFFF400u);
    EXPECT_EQ(ImageBytes(image), ImageBytes(BuildKernelImage(CpuH8S2345)));
}

TEST(BootKernel, LabelsShowEveryByteSafely) {
    // Printable ASCII stays as it is, except that a quote or a backslash gets a backslash before
    // it. Other bytes become \x and two upper-case hex digits, so 0x07 shows as \x07.
    const std::pair<std::vector<std::uint8_t>, std::string> table[] = {
        {{}, ""},
        {{'K', ' ', '1', '.', '0'}, "K 1.0"},
        {{'A', '"', 'B', '\\', 'C'}, "A\\\"B\\\\C"},
        {{'x', 0x07, 0x0A, 0x0D, 0x00, 0x7F, 0xFF}, "x\\x07\\x0A\\x0D\\x00\\x7F\\xFF"},
        // UTF-8 is shown as its bytes: the label is the maker's, not ours to interpret.
        {{0xC3, 0xA9, 't', 0xC3, 0xA9}, "\\xC3\\xA9t\\xC3\\xA9"},
        {{'<', 'b', '>', '&', '<', '/', 'b', '>'}, "<b>&</b>"},
    };
    TempFolder tmp;
    for (const auto& [bytes, label] : table) {
        SCOPED_TRACE(label);
        const std::string path = tmp / "SH7044.kpg";
        WriteWholeFile(path, LineText({MakeSRecord("S0", 0, 2, bytes),
                                       MakeSRecord("S3", 0xFFFFF000, 4, Bytes(1, 16)),
                                       MakeSRecord("S7", 0xFFFFF000, 4, {})},
                                      "\n"));
        const BootKernel kernel = BootKernel::FromFile(path, CpuSH7044);
        EXPECT_EQ(kernel.Label(), label);
        EXPECT_EQ(kernel.Summary(),
                  "Kernel SH7044: " + path + " \"" + label + "\", SHA-256 " + Sha256Sum(tmp, path));
        // The row with 0x0A in its label would break the summary into two lines if the byte were
        // not escaped.
        EXPECT_EQ(kernel.Summary().find('\n'), std::string::npos);
    }
}

TEST(BootKernel, AnUnknownCpuHasNoKernel) {
    // The nearest codes outside the range 0 to CpuCount - 1, one on each side.
    for (const int cpu : {-1, CpuCount}) {
        try {
            BootKernel::BuiltIn(cpu);
            // Reached only when BuiltIn() did not throw; without it a missing error would pass
            // unnoticed.
            ADD_FAILURE() << "no error for " << cpu;
        } catch (const EKernel& e) {
            EXPECT_EQ(e.Message(), "Unknown CPU code: " + std::to_string(cpu));
        }
    }
}

} // namespace
