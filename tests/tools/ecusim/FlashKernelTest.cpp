// The stand-in boot mode starts exactly the kernel it was given (--kernel FILE, or the
// programmer's built-in one) and names what differs in any other. The bytes fed to it come from
// srec_cat's reading of the file, not from ecusim's reader or the programmer's.
#include "flasher/kernels/Kernels.h"
#include "tests/flasher/kernels/SrecCatKernel.h"
#include "tests/support/LineText.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempFolder.h"
#include "tests/tools/ecusim/RawLine.h"
#include "tools/ecusim/FlashEcu.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace ecusim;
using namespace flasher;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Widens nothing and stops at no zero: the iterator pair copies each byte as one char, so kernel
// bytes of 0x00 stay in the string.
std::string Text(const Bytes& bytes) {
    return {bytes.begin(), bytes.end()};
}

// The boot mode's bytes as a programmer sends them: bit-rate matching, the length high byte
// first, then the kernel.
Bytes BootBytes(const Bytes& kernel) {
    // A kernel of 300 bytes (0x012C) gives 00 55 01 2C and then its bytes, 304 in all. The length
    // has two bytes to go in, so it is only right for kernels of up to 65535 bytes.
    Bytes bytes;
    bytes.reserve(4 + kernel.size());
    // The constants are spelled as std::size_t because a braced list in a range-for needs a single
    // element type, that of kernel.size().
    for (const std::size_t b :
         {std::size_t{0x00}, std::size_t{0x55}, kernel.size() >> 8, kernel.size() & 0xFF})
        bytes.push_back(static_cast<std::uint8_t>(b));
    for (const std::uint8_t b : kernel)
        bytes.push_back(b);
    return bytes;
}

// What the boot mode answers them when it takes the kernel: 0x00, 0xAA, every byte after
// echoed, then 0x01 from the kernel it started.
std::string Answers(const Bytes& kernel, bool started) {
    // The count of 2 is needed because the literal starts with a zero byte, which would otherwise
    // end it at once. substr(2) drops the 00 55 that were answered by 00 AA. A 300-byte kernel is
    // thus answered with 304 bytes, or 305 when it starts.
    return std::string("\x00\xAA", 2) + Text(BootBytes(kernel)).substr(2) + (started ? "\x01" : "");
}

// The two kernels must differ: the search for the first differing byte has no bound of its own and
// would run past the end of equal ones. The length is compared first, so both vectors have the
// same size by the time bytes are looked at.
std::string Mismatch(const Bytes& sent, const Bytes& expected) {
    if (sent.size() != expected.size())
        return "kernel length " + std::to_string(sent.size()) + ", expected " +
               std::to_string(expected.size());
    std::size_t at = 0;
    while (sent[at] == expected[at])
        ++at;
    char text[96];
    std::snprintf(text, sizeof text, "kernel byte %zu is 0x%02X, expected 0x%02X", at, sent[at],
                  expected[at]);
    return text;
}

// Puts the built-in kernel into a file, so that srec_cat can read it like any other and the
// expected bytes don't come from the programmer's own image.
std::string BuiltInFile(const TempFolder& tmp, int cpu, const std::string& name) {
    WriteWholeFile(tmp / name, LineText(KernelLines(cpu)));
    return tmp / name;
}

class FlashKernel : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so a missing tool shows as this one
    // message.
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists("/usr/bin/srec_cat"))
            << "srec_cat missing: scripts/setup installs the srecord package";
    }
    // GoogleTest makes a new fixture for each test, so no test sees another's files.
    TempFolder tmp;
};

TEST_F(FlashKernel, StartsTheKernelItExpectsAndNamesWhatDiffersInAnother) {
    const std::string maker =
        SrecCatKernel(tmp.Path(), "maker.kpg", CpuH8S2345, KernelBytes(300, 1), "KERNEL MAKER");
    const std::string other =
        SrecCatKernel(tmp.Path(), "other.kpg", CpuH8S2345, KernelBytes(300, 2), "KERNEL OTHER");
    const std::string sh = SrecCatKernel(tmp.Path(), "sh.kpg", CpuSH7044F, KernelBytes(4096, 3),
                                         "KERNEL SH TO THE TOP");
    // The same bytes in the maker's dress: a byte-order mark, CR LF, a final 0x1A.
    std::string dressed = "\xEF\xBB\xBF";
    // Only the wrapping changes. The table expects the bytes srec_cat reads from the plain file,
    // so the reader has to see through the mark, the line ends and the last byte.
    for (char c : ReadWholeFile(sh))
        dressed += c == '\n' ? std::string("\r\n") : std::string(1, c);
    WriteWholeFile(tmp / "dressed.kpg", dressed + "\x1A");
    const std::string builtInH8 = BuiltInFile(tmp, CpuH8S2345, "builtin-h8.kpg");
    const std::string builtInSh = BuiltInFile(tmp, CpuSH7044F, "builtin-sh.kpg");

    const Bytes makerBytes = SrecCatBytes(maker, CpuH8S2345);
    Bytes altered = makerBytes;
    // Flipping one bit keeps the length, so the problem must be named by position: "kernel byte
    // 123 is ...".
    altered[123] ^= 0x01;
    // `expected` is what srec_cat reads from the kernel the option selects. FlashEcu never gets
    // it; it only decides what the test asks for.
    struct Case {
        const char* what;
        int cpu;
        std::string kernelOption; // empty: the built-in kernel
        Bytes sent;
        Bytes expected;
    };
    const Case table[] = {
        {"the maker's file", CpuH8S2345, maker, makerBytes, makerBytes},
        {"the maker's file, sent another of its length", CpuH8S2345, maker,
         SrecCatBytes(other, CpuH8S2345), makerBytes},
        {"the maker's file, sent with one byte changed", CpuH8S2345, maker, altered, makerBytes},
        {"the maker's file, sent the built-in kernel", CpuH8S2345, maker,
         SrecCatBytes(builtInH8, CpuH8S2345), makerBytes},
        {"a file of the built-in lines", CpuH8S2345, builtInH8, SrecCatBytes(builtInH8, CpuH8S2345),
         SrecCatBytes(builtInH8, CpuH8S2345)},
        {"an SH file up to FFFFFFFF", CpuSH7044F, sh, SrecCatBytes(sh, CpuSH7044F),
         SrecCatBytes(sh, CpuSH7044F)},
        {"the same in a maker's dress", CpuSH7044F, tmp / "dressed.kpg",
         SrecCatBytes(sh, CpuSH7044F), SrecCatBytes(sh, CpuSH7044F)},
        {"no file: the built-in kernel", CpuSH7044F, "", SrecCatBytes(builtInSh, CpuSH7044F),
         SrecCatBytes(builtInSh, CpuSH7044F)},
        {"no file, sent a maker's kernel", CpuSH7044F, "", SrecCatBytes(sh, CpuSH7044F),
         SrecCatBytes(builtInSh, CpuSH7044F)},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        // An empty reading on both sides would compare as equal and prove nothing.
        ASSERT_FALSE(c.sent.empty());
        FlashOptions options;
        options.cpuCode = c.cpu;
        options.kernelPath = c.kernelOption;
        options.flashOut = tmp / "flash.bin";
        FlashEcu ecu(options);
        std::string out;
        // The bytes go in singly, as from a line, and `out` gathers the answers of the whole
        // exchange.
        for (const std::uint8_t byte : BootBytes(c.sent))
            ecu.OnByte(byte, SimClock::now(), out);
        // One comparison settles all three checks. A wrong kernel, even one of another length, is
        // still echoed to its last byte; only the closing 0x01 is missing.
        const bool same = c.sent == c.expected;
        EXPECT_EQ(ecu.KernelStarted(), same);
        EXPECT_EQ(ecu.Problem(), same ? "" : Mismatch(c.sent, c.expected));
        EXPECT_TRUE(out == Answers(c.sent, same)) << "answered " << out.size() << " bytes";
    }
}

TEST_F(FlashKernel, AKernelFileItCannotReadIsRefusedWithItsLine) {
    const std::string good = BuiltInFile(tmp, CpuH8S2345, "good.kpg");
    std::vector<std::string> lines = KernelLines(CpuH8S2345);
    const auto write = [&](const std::string& name, std::vector<std::string> with) {
        WriteWholeFile(tmp / name, LineText(with));
        return tmp / name;
    };
    std::vector<std::string> badChecksum = lines;
    // The last character of an S-record belongs to its checksum. Swapping it for another digit
    // leaves the line valid hex, so only the sum is wrong.
    badChecksum[2].back() = badChecksum[2].back() == '0' ? '1' : '0';
    std::vector<std::string> gap = lines;
    gap.erase(gap.begin() + 2);
    std::vector<std::string> notHex = lines;
    notHex[1][7] = 'x';
    // Each error is what follows the path in the message. The "short" line keeps the count of the
    // whole record but has only three bytes after it; the "empty" file keeps just the first and
    // last lines.
    const std::pair<std::string, std::string> table[] = {
        {tmp / "missing.kpg", ": No such file or directory"},
        {write("checksum.kpg", badChecksum), ", line 3: bad checksum"},
        {write("gap.kpg", gap), ", line 3: does not go on where the line before ended"},
        {write("hex.kpg", notHex), ", line 2: not hex"},
        {write("text.kpg", {lines[0], "KERNEL", lines[1]}), ", line 2: not an S-record"},
        {write("short.kpg", {lines[0], "S2" + lines[1].substr(2, 6) + "00"}),
         ", line 2: the count does not fit the line"},
        {write("empty.kpg", {lines.front(), lines.back()}), ": no data"},
    };
    for (const auto& [path, error] : table) {
        SCOPED_TRACE(path);
        FlashOptions options;
        options.kernelPath = path;
        try {
            FlashEcu ecu(options);
            // A non-fatal failure, so the remaining files are still tried.
            ADD_FAILURE() << "taken";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "kernel file " + path + error);
        }
    }
    // The unaltered lines are accepted, which ties each refusal above to the one change made in
    // its file.
    FlashOptions options;
    options.kernelPath = good;
    EXPECT_NO_THROW(FlashEcu ecu(options));
}

// The program itself, on its pseudo-terminal: the kernel of the file is echoed and started.
TEST_F(FlashKernel, TheProgramStartsTheKernelOfItsFileOnItsLine) {
    const std::string kernel =
        SrecCatKernel(tmp.Path(), "SH7044.kpg", CpuSH7044, KernelBytes(200, 9), "KERNEL SH");
    const Bytes bytes = SrecCatBytes(kernel, CpuSH7044);
    const std::string link = tmp / "ecu";
    RunSetting setting{tmp.Path()};
    setting.closeOthers = true;

    // Refused before anything is served.
    const ProgramRun refused = RunProgram(
        {ECUSIM_PATH, "flash", "--flash-out", tmp / "flash.bin", "--kernel", tmp / "none.kpg"},
        setting);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err,
              "ecusim flash: kernel file " + tmp / "none.kpg" + ": No such file or directory\n");
    EXPECT_EQ(refused.out, "");

    // Served until its standard input closes: a pipe the test holds.
    int input[2];
    // The child reads from input[0]. It must close its copy of input[1], or its standard input
    // would not end when the test closes its own.
    ASSERT_EQ(::pipe(input), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(input[0], STDIN_FILENO);
        ::close(input[1]);
        // Both output streams go to this file, which the test searches for "ready" and quotes when
        // something fails.
        const int out = ::open((tmp / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
        ::execl(ECUSIM_PATH, ECUSIM_PATH, "flash", "--cpu", "SH7044", "--kernel", kernel.c_str(),
                "--flash-out", (tmp / "flash.bin").c_str(), "--link", link.c_str(), nullptr);
        ::_exit(127);
    }
    ::close(input[0]);
    bool ready = false;
    // 500 tries 10 ms apart give the program at least five seconds.
    for (int i = 0; i < 500 && !ready; ++i) {
        ready = ReadWholeFile(tmp / "out.txt").find("ready") != std::string::npos;
        if (!ready)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Ends the child's input and waits for it first, since FAIL leaves the test at once.
    if (!ready) {
        ::close(input[1]);
        ::waitpid(pid, nullptr, 0);
        FAIL() << "ecusim did not get ready: " << ReadWholeFile(tmp / "out.txt");
    }
    std::string answers;
    {
        RawLine line(link);
        ASSERT_TRUE(line.Ok()) << ReadWholeFile(tmp / "out.txt");
        // Each byte sent has exactly one byte of answer, so reading one after each write keeps
        // both sides in step.
        for (const std::uint8_t byte : BootBytes(bytes)) {
            line.Write(std::string(1, static_cast<char>(byte)));
            answers += line.Read(1);
        }
        // The started kernel's 0x01 comes on top of the echoes, with no byte sent for it.
        answers += line.Read(1);
    }
    ::close(input[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(answers == Answers(bytes, true)) << "answered " << answers.size() << " bytes";
    // The exit status only means something after a normal exit, so WIFEXITED is asked first; a
    // program ended by a signal fails too.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadWholeFile(tmp / "out.txt");
}

} // namespace
