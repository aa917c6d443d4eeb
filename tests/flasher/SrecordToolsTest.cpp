// Our reader and kernels checked against Debian's srecord tools (package srecord).
#include "flasher/DataStream.h"
#include "flasher/EFlashImage.h"
#include "flasher/ProgramFile.h"
#include "flasher/ProgramFileCheck.h"
#include "flasher/kernels/Kernels.h"
#include "tests/flasher/GeneratedImage.h"
#include "tests/flasher/SRecordText.h"
#include "tests/support/LineText.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <vector>

using namespace flasher;
namespace {

// A status of -1 means that the shell did not start or did not exit normally.
struct ShellRun {
    int status;
    std::string output; // stdout and stderr together
};

// Error output is merged in because the tests search it for the tools' warnings and error lines.
// The redirection is appended to the text, so in a chain of commands it applies to the last one.
ShellRun Shell(const std::string& command) {
    ShellRun run{-1, {}};
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        run.output += buffer;
    }
    const int status = ::pclose(pipe);
    // pclose gives a wait status; the exit code is taken from it only after a normal exit.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Keeps the shell from splitting or expanding the path, which must not hold a single quote itself.
std::string Quoted(const std::string& path) {
    return "'" + path + "'";
}

// Holds the checks on the tools' own output and the conversion of both images to strings, so that
// tests can compare them directly. Without the tools SetUp fails and the test body does not run.
class SrecordTools : public ::testing::Test {
protected:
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
    // Unless warnings are allowed (no header, no start address), srec_cat must say nothing.
    static std::string SrecCatImage(const TempFolder& tmp, const std::string& path,
                                    std::uint32_t base, bool warningsAllowed = false) {
        char offset[32];
        // A base of 0x100 gives -offset -0x100, which moves the file's first byte to address 0.
        // With a base of 0 the option is left out below.
        std::snprintf(offset, sizeof offset, "-offset -0x%X", base);
        const std::string out = tmp / "out.bin";
        // The offset stands before the fill so that the data is already at its final place when
        // the gaps from 0 to 0x20000 are filled. Each call overwrites out.bin, so its content is
        // returned rather than its path.
        const ShellRun cat = Shell("srec_cat " + Quoted(path) + " " + (base ? offset : "") +
                                   " -fill 0xFF 0 0x20000 -o " + Quoted(out) + " -binary");
        EXPECT_EQ(cat.status, 0) << cat.output;
        if (!warningsAllowed) {
            EXPECT_EQ(cat.output, "");
        }
        return ReadWholeFile(out);
    }

    // A string, like what ReadWholeFile returns, so that the two can be compared with ==.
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
    // Guards against a sample so short that the comparison would say little.
    EXPECT_GE(records.size(), 200u);
    DataStream stream;
    stream.Build(records.data(), static_cast<int>(records.size()), 0);

    const std::string expected = SrecCatImage(tmp, sample, 0);
    // The stream's image has a fixed size; a different length here would mean that the sample
    // reaches outside it.
    ASSERT_EQ(expected.size(), DataStream::ImageSize);
    // Compared inside EXPECT_TRUE so that a mismatch does not print two images of 128 KiB.
    EXPECT_TRUE(ImageBytes(stream) == expected) << "image differs from srec_cat's";
    // The records are in ascending order, so the length reaches the highest byte set.
    EXPECT_EQ(static_cast<std::size_t>(stream.ImageLength()),
              expected.find_last_not_of('\xFF') + 1);
}

// Writes each CPU's kernel lines to a file, lets srec_info judge it, and then compares the built
// image with srec_cat's.
TEST_F(SrecordTools, EveryKernelIsValidAndBuildsAsSrecCatLaysItOut) {
    for (int code = 0; code < CpuCount; ++code) {
        const KernelCpu& cpu = KernelFor(code);
        SCOPED_TRACE(cpu.name);
        TempFolder tmp;
        std::string text;
        for (const std::string& line : KernelLines(code)) {
            // The kernel lines carry no line ends of their own.
            text += line + "\n";
        }
        const std::string path = tmp / "kernel.srec";
        WriteWholeFile(path, text);

        const std::string info = CleanInfo(path);
        // srec_info's own view of the header text and of the one data range.
        EXPECT_NE(info.find(std::string("Header: \"KERNEL ") + cpu.name + " V"), std::string::npos)
            << info;
        std::smatch range;
        // The captures are the first and last address of the range; they are read below, so a
        // failed match must stop the test.
        ASSERT_TRUE(
            std::regex_search(info, range, std::regex(R"(Data:\s+([0-9A-F]+) - ([0-9A-F]+)\s*$)")))
            << info;
        EXPECT_EQ(std::stoul(range[1], nullptr, 16), cpu.baseAddress);
        const DataStream image = BuildKernelImage(code);
        // The last address belongs to the range, hence the 1 taken off: a base of 0x1000 and a
        // length of 0x20 would end at 0x101F.
        EXPECT_EQ(std::stoul(range[2], nullptr, 16),
                  cpu.baseAddress + static_cast<std::uint32_t>(image.ImageLength()) - 1);

        // The image starts at the kernel's base address, so srec_cat's must be moved down by the
        // same amount.
        EXPECT_TRUE(ImageBytes(image) == SrecCatImage(tmp, path, cpu.baseAddress))
            << "kernel image differs from srec_cat's";
    }
}

TEST_F(SrecordTools, ToolsRefuseAKernelLineWithAWrongChecksum) {
    // Shows the checks above have teeth: one altered checksum digit is caught.
    TempFolder tmp;
    std::vector<std::string> lines = KernelLines(CpuH8S2345);
    std::string& line = lines[10];
    // The last character is the low digit of the checksum. A 0 becomes 1 and anything else becomes
    // 0, so the digit changes whatever it was.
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

// The line srec_cat names in its first error (not a warning), or 0 when it names none.
int SrecCatErrorLine(const std::string& output, const std::string& path) {
    // Messages have the form of this prefix, a line number, a colon and the text.
    const std::string prefix = "srec_cat: " + path + ": ";
    for (std::size_t at = output.find(prefix); at != std::string::npos;
         at = output.find(prefix, at + 1)) {
        std::size_t end = 0;
        // stoi stops at the colon behind the number and leaves in end how many characters it used,
        // which shows where the text goes on. After "7: warning: " the search continues; after a 7
        // followed by other text, 7 is returned.
        const int line = std::stoi(output.substr(at + prefix.size()), &end);
        if (output.compare(at + prefix.size() + end, 11, ": warning: ") != 0)
            return line;
    }
    return 0;
}

// The lines of a text, and the 1-based number of the first that starts with `start`.
std::vector<std::string> TextLines(const std::string& text) {
    std::vector<std::string> lines;
    // A line end closes a line and does not open another, so a text of a, line end, b, line end
    // gives two lines. Empty lines in between are kept, and a last line without an end counts. A
    // CR stays part of its line.
    for (std::size_t from = 0, end; from < text.size(); from = end + 1) {
        end = text.find('\n', from);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(from, end - from));
    }
    return lines;
}
// Returns 0 when no line matches, which cannot be mistaken for a line number. The rfind from
// position 0 tests the beginning of the line only.
std::size_t LineStarting(const std::string& text, const std::string& start) {
    const std::vector<std::string> lines = TextLines(text);
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind(start, 0) == 0)
            return i + 1;
    return 0;
}

// A file's text with its last line replaced.
std::string WithLastLine(const std::string& text, const std::string& line) {
    // The text must hold at least one line, because back() is used on the result.
    std::vector<std::string> lines = TextLines(text);
    lines.back() = line;
    return LineText(lines);
}

// What srec_cat makes of a file the check refuses.
enum class Tools {
    // It refuses the file too, naming the same line.
    Refuse,
    // It reads the file: an image for an accepted one, a rule of ours for a refused one.
    Read,
    // It reads the file otherwise (a byte-order mark, what follows a DOS end of file): the
    // image is compared with srec_cat's of the file as we mean it.
    Differ,
};

// Runs every case through ProgramFileCheck::Load and srec_cat. Refused files are compared by
// message and, where srec_cat refuses too, by line number; accepted files are compared by their
// images.
TEST_F(SrecordTools, ProgramFilesRefusedAndAcceptedAsTheToolsDo) {
    TempFolder tmp;
    const std::string bom = "\xEF\xBB\xBF";
    const std::string header = "S00600004844521B";
    const std::string a = MakeSRecord("S1", 0x100, 2, Bytes(0x10, 16));
    const std::string b = MakeSRecord("S1", 0x110, 2, Bytes(0x20, 16));
    // A valid record far above the 128 KiB image, for the cases about data outside it.
    const std::string far = MakeSRecord("S3", 0xFFFFF000, 4, Bytes(1, 16));

    // Files as srec_cat writes them: a header, S2 lines of 32 bytes, the count in S5 (S6 over
    // 65535 records).
    const GeneratedImage first = MakeGeneratedImage(tmp.Path(), {{0x0, 0x600}});
    ASSERT_FALSE(first.kpgPath.empty()) << "srec_cat failed";
    const std::string made = ReadWholeFile(first.kpgPath);
    const std::size_t madeLines = TextLines(made).size();
    // 0x600 bytes in lines of 32 make 48 data records. The cases below rely on this count being
    // the last line, since they replace it with a wrong one.
    ASSERT_EQ(TextLines(made).back(), MakeSRecord("S5", 48, 2, {}));
    TempFolder other;
    const GeneratedImage second = MakeGeneratedImage(other.Path(), {{0x500, 0x700}}, 99);
    ASSERT_FALSE(second.kpgPath.empty()) << "srec_cat failed";
    // The second file starts anew with its own header at line madeLines + 1, so its first data
    // line, the one that overlaps, is madeLines + 2.
    const std::string overlapping = made + ReadWholeFile(second.kpgPath);
    // Lets srec_cat make the data itself; a three-byte address length gives S2 records. The file
    // is reused by each call, so its text is returned.
    const auto generate = [&](const std::string& args) {
        const std::string path = tmp / "generated.srec";
        const ShellRun run = Shell("srec_cat -generate " + args + " -o " + Quoted(path) +
                                   " -motorola -address-length=3");
        EXPECT_EQ(run.status, 0) << run.output;
        return ReadWholeFile(path);
    };
    // One byte to a line gives 70000 records, more than the 65535 that S5 can count in its two
    // bytes, so srec_cat must use S6. With the header and the count the file has 70002 lines.
    const std::string oneByteLines = generate("0 70000 -repeat-data 0x5A -output_block_size=1");
    ASSERT_EQ(TextLines(oneByteLines).back(), MakeSRecord("S6", 70000, 3, {}));
    const std::string pastTheImage = generate("0x1FFE0 0x20020 -repeat-data 1 2 3");

    const std::string outside = " lie outside the 128 KiB image (000000 to 01FFFF)";
    // A refusal here starts right after the quoted path, because the path is only joined on when
    // the messages are compared.
    const struct {
        const char* what;
        std::string text;
        // After File "<path>"; empty: accepted.
        std::string refusal;
        Tools tools;
        // With Tools::Differ, the file as we mean it.
        std::string meant = {};
    } cases[] = {
        {"srec_cat's file", made, "", Tools::Read},
        {"srec_cat's 70000 records with S6", oneByteLines, "", Tools::Read},
        {"S5 by hand", LineText({header, a, b, "S5030002FA", "S9030000FC"}), "", Tools::Read},
        {"a count after each data line",
         LineText({a, MakeSRecord("S5", 1, 2, {}), b, MakeSRecord("S5", 2, 2, {})}), "",
         Tools::Read},
        {"srec_cat's S5 one too many", WithLastLine(made, MakeSRecord("S5", 49, 2, {})),
         ", line " + std::to_string(madeLines) +
             ": S5 counts 49 data records, the file has 48 before it",
         Tools::Refuse},
        {"srec_cat's S6 one too few", WithLastLine(oneByteLines, MakeSRecord("S6", 69999, 3, {})),
         ", line 70002: S6 counts 69999 data records, the file has 70000 before it", Tools::Refuse},
        {"a count that counts the header", LineText({header, a, "S5030002FA"}),
         ", line 3: S5 counts 2 data records, the file has 1 before it", Tools::Refuse},
        {"S9 with a bad checksum", LineText({header, a, b, "S9030000FF"}),
         ", line 4: checksum FF where the line's bytes give FC", Tools::Refuse},
        {"S8 with a non-hex digit", LineText({header, a, "S804000G00FB"}),
         ", line 3: character 8 is not a hex digit", Tools::Refuse},
        {"S7 longer than its count", LineText({header, a, "S70500000000FA00"}),
         ", line 3: 16 characters where its count 05 wants 14", Tools::Refuse},
        {"S4", LineText({header, "S4030000FC", a}), ", line 2: S4 is a reserved record type",
         Tools::Refuse},
        {"a line over the one before",
         LineText({header, a, MakeSRecord("S1", 0x108, 2, {0, 0, 0, 0}), b}),
         ", line 3: writes addresses 000108 to 00010B, which line 2 writes too", Tools::Refuse},
        {"two srec_cat files over 000500 to 0005FF", overlapping,
         ", line " + std::to_string(madeLines + 2) +
             ": writes addresses 000500 to 00051F, which line " +
             std::to_string(LineStarting(made, "S2240005")) + " writes too",
         Tools::Refuse},
        // srec_cat keeps data outside the image; the flash would not.
        {"srec_cat's data past the image", pastTheImage,
         ", line 3: addresses 020000 to 02001F" + outside, Tools::Read},
        {"data outside before data inside", LineText({header, far, a}),
         ", line 2: addresses FFFFF000 to FFFFF00F" + outside, Tools::Read},
        {"a byte-order mark", bom + made, "", Tools::Differ, made},
        {"a byte-order mark and CR LF", bom + header + "\r\n" + a + "\r\n", "", Tools::Differ,
         header + "\r\n" + a + "\r\n"},
        {"a byte-order mark on a data line", bom + a + "\n" + b + "\n", "", Tools::Differ,
         a + "\n" + b + "\n"},
        // The mark is not a line: line numbers stay the file's.
        {"a byte-order mark, then a bad line 3", bom + LineText({header, a, "S9030000FF"}),
         ", line 3: checksum FF where the line's bytes give FC", Tools::Refuse},
        {"a byte-order mark on line 2", a + "\n" + bom + b + "\n", ", line 2: not an S-record",
         Tools::Read},
        {"two byte-order marks", bom + bom + a + "\n" + b + "\n", ", line 1: not an S-record",
         Tools::Read},
        {"a DOS end of file", made + "\x1A", "", Tools::Read},
        {"a DOS end of file after CR LF", header + "\r\n" + a + "\r\n\x1A", "", Tools::Read},
        {"a DOS end of file right after a line", a + "\x1A", "", Tools::Differ, a + "\n"},
        // What stands after a DOS end of file would be lost without a word: refused.
        {"what follows a DOS end of file", made + "\x1A\n" + far + "\n",
         ", line " + std::to_string(madeLines + 1) + ": more follows the DOS end of file (0x1A)",
         Tools::Read},
        {"a DOS end of file before a line over another", a + "\n\x1A" + a + "\n",
         ", line 2: more follows the DOS end of file (0x1A)", Tools::Read},
        {"a DOS end of file padded with more and line ends", made + "\x1A\x1A\r\n", "",
         Tools::Differ, made},
        {"a byte-order mark and a DOS end of file", bom + made + "\x1A\r\n", "", Tools::Differ,
         made},
        {"a bad line before a DOS end of file", LineText({a, "S9030000FF"}) + "\x1A",
         ", line 2: checksum FF where the line's bytes give FC", Tools::Refuse},
    };
    const std::string path = tmp / "program.kpg";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteWholeFile(path, c.text);
        // Declared inside the loop so that no message is carried over from the case before.
        std::string refusal;
        ProgramLines lines;
        try {
            lines = ProgramFileCheck::Load(path);
        } catch (const EFlashImage& e) {
            refusal = e.Message();
        }
        // The output is thrown away; only the status and the messages matter here.
        const ShellRun tool = Shell("srec_cat " + Quoted(path) + " -o /dev/null");
        if (!c.refusal.empty()) {
            EXPECT_EQ(refusal, "File \"" + path + "\"" + c.refusal);
            if (c.tools == Tools::Refuse) {
                EXPECT_NE(tool.status, 0) << tool.output;
                const std::size_t at = c.refusal.find("line ");
                ASSERT_NE(at, std::string::npos);
                EXPECT_EQ(SrecCatErrorLine(tool.output, path), std::stoi(c.refusal.substr(at + 5)))
                    << tool.output;
            } else {
                // srec_cat reads this file, so the refusal is a rule of ours and not a fault in
                // the records.
                EXPECT_EQ(tool.status, 0) << tool.output;
            }
            // A refused file has no image to compare.
            continue;
        }
        // For an accepted file any message is a failure, and comparing it with an empty text
        // prints it.
        ASSERT_EQ(refusal, "");
        // Neither a byte-order mark nor a DOS end of file may be left among the kept lines, which
        // must all begin with a record's S.
        for (std::size_t i = 0; i < lines.Size(); ++i)
            ASSERT_EQ(lines[i].substr(0, 1), "S") << "kept line " << i + 1;
        const std::vector<Record> records = ParseDataRecords(lines);
        DataStream stream;
        stream.Build(records.data(), static_cast<int>(records.size()), 0);
        std::string judged = path;
        // srec_cat's own reading of this file is not the yardstick, so its status is not checked.
        // It is given the text without the mark or the DOS end of file instead, and that image
        // must equal ours.
        if (c.tools == Tools::Differ) {
            judged = tmp / "meant.kpg";
            WriteWholeFile(judged, c.meant);
        } else {
            EXPECT_EQ(tool.status, 0) << tool.output;
        }
        // Warnings are allowed because several cases have no header or no start address.
        EXPECT_TRUE(ImageBytes(stream) == SrecCatImage(tmp, judged, 0, true))
            << "image differs from srec_cat's";
    }
}

} // namespace
