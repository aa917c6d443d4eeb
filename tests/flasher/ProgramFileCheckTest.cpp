/*
 * Checks how S-record program files are accepted or refused. Most tests feed lines one by one to a
 * ProgramFileCheck, whose Fault returns an empty string for a good line or the reason for refusing
 * it. The object carries state from line to line (line number, data records counted, addresses
 * written, data seen outside the image), so the order of lines matters and each case starts with a
 * new one. The others go through Load, which reads a whole file and throws EFlashImage with the
 * file's name.
 */
#include "flasher/ProgramFileCheck.h"
#include "flasher/EFlashImage.h"
#include "flasher/kernels/Kernels.h"
#include "tests/flasher/SRecordText.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace flasher;
using namespace platform;

namespace {

// Each line is judged alone by a fresh check, so the S5 and S6 rows see 0 data records before
// them.
TEST(ProgramFileCheck, EachLineFault) {
    // The reference line: 2 address bytes, 16 data bytes and a checksum make a count of 19, hex
    // 13. With the type and count, that is 4 + 19 * 2 = 42 characters, so its first 40 are
    // everything but the checksum.
    const std::string good = MakeSRecord("S1", 0x0100, 2, Bytes(1, 16));
    // The rows also fix which fault wins when a line has several. A count too small for the
    // address comes before a wrong length: S902FD is also shorter than its count asks. A character
    // that is not hex comes before length too: the row with a CR inside has 13 characters where
    // count 04 wants 12, yet character 5 is named. Positions count from 1. For a valid checksum
    // take S1061a2bab0cfeff: its bytes before the last add up to 200 hex, the low byte is 00 and
    // its complement FF.
    const struct {
        const char* what;
        std::string line;
        std::string fault; // empty: accepted
    } cases[] = {
        {"S1 with data", good, ""},
        {"S2 and S3", MakeSRecord("S2", 0x1FF00, 3, Bytes(7, 4)) + "", ""},
        {"S3", MakeSRecord("S3", 0x10, 4, {0xFF}), ""},
        {"S1 without data bytes", "S1030010EC", ""},
        {"lower-case hex", "S1061a2bab0cfeff", ""},
        {"empty", "", ""},
        {"blanks and tabs", " \t ", ""},
        // The header passes as the download reads it.
        {"S0 with any text", "S0 build of today", ""},
        {"S0 with a bad checksum", "S00600004844521C", ""},
        // The other records are checked as the data lines are.
        {"S5 count of no records", "S5030000FC", ""},
        {"S5 count", "S5030004F8", "S5 counts 4 data records, the file has 0 before it"},
        {"S6 count", "S604010000FA", "S6 counts 65536 data records, the file has 0 before it"},
        {"S9", "S9030000FC", ""},
        {"S8", MakeSRecord("S8", 0xFFF400, 3, {}), ""},
        {"S7", MakeSRecord("S7", 0xFFFFF000, 4, {}), ""},
        // srec_cat ignores data in an end record, with a warning.
        {"S9 with data", MakeSRecord("S9", 0, 2, {1, 2}), ""},
        {"S9 with a bad checksum", "S9030000FF", "checksum FF where the line's bytes give FC"},
        {"S7 with a bad checksum", "S70500000000FF", "checksum FF where the line's bytes give FA"},
        {"S8 non-hex", "S804000000FG", "character 12 is not a hex digit"},
        {"S5 truncated", "S50300", "6 characters where its count 03 wants 10"},
        {"S9 a byte too long", "S9030000FC00", "12 characters where its count 03 wants 10"},
        {"S9 count below the address", "S902FD",
         "count 02 leaves no room for the address and the checksum"},
        {"S7 count below the address", "S7040000FB",
         "count 04 leaves no room for the address and the checksum"},
        {"bare S5", "S5", "the line ends before its count"},
        {"S4", "S4030000FC", "S4 is a reserved record type"},
        {"bare S4", "S4", "S4 is a reserved record type"},
        {"text", "Hello", "not an S-record"},
        {"lower-case s1", "s1130000285F245F2212226A000424290008237C2A", "not an S-record"},
        {"S without a digit", "SX0300", "not an S-record"},
        {"blank before the type", " " + good, "not an S-record"},
        {"a single S", "S", "not an S-record"},
        {"non-hex in the data", "S1040000G04F", "character 9 is not a hex digit"},
        {"trailing blank", good + " ", "character 43 is not a hex digit"},
        {"CR inside", "S104\r0000AB4F", "character 5 is not a hex digit"},
        {"no count", "S1", "the line ends before its count"},
        {"half a count", "S11", "the line ends before its count"},
        {"truncated", good.substr(0, 30), "30 characters where its count 13 wants 42"},
        {"a byte too many", good.substr(0, 40) + "00" + good.substr(40),
         "44 characters where its count 13 wants 42"},
        {"count below the address", "S1020000FD",
         "count 02 leaves no room for the address and "
         "the checksum"},
        {"S3 count below the address", "S304000000FB",
         "count 04 leaves no room for the address and the checksum"},
        {"odd length", "S30500000000FA0", "15 characters where its count 05 wants 14"},
        {"bad checksum", good.substr(0, 40) + "00",
         "checksum 00 where the line's bytes give " + good.substr(40)},
        {"bad checksum, lower-case", "S1040000ab4e", "checksum 4E where the line's bytes give 50"},
    };
    for (const auto& c : cases) {
        ProgramFileCheck check;
        EXPECT_EQ(check.Fault(c.line), c.fault) << c.what;
    }
}

// Covers the edges of the image window, 0x20000 bytes from the base. Data wholly outside is not a
// fault while nothing has landed inside; the line passes and HasImageData stays false. A line that
// straddles the edge is a fault, and only the part outside is named: 32 bytes from 01FFF0 run to
// 02000F, so 020000 to 02000F is reported.
TEST(ProgramFileCheck, DataMustReachTheImage) {
    const std::string outside = " lie outside the 128 KiB image (000000 to 01FFFF)";
    // With base FFF400 the last address is FFF400 + 1FFFF = 101F3FF, so four bytes from 101F3FE
    // have two inside and two outside. The row at FFFFFFFE ends at 100000001, beyond 32 bits; an
    // end that wrapped round would seem to be address 1, inside the image.
    const struct {
        const char* what;
        std::uint32_t base;
        std::vector<std::string> lines;
        // Tells whether data has landed in the image by the end, which holds for a straddling line
        // too, although it is refused.
        bool hasData;
        // The last line's fault; the others pass.
        std::string fault = {};
    } cases[] = {
        {"last byte of the image", 0, {MakeSRecord("S2", 0x1FFFF, 3, {0x12})}, true},
        {"first byte past it", 0, {MakeSRecord("S2", 0x20000, 3, {0x12})}, false},
        {"a line that starts inside",
         0,
         {MakeSRecord("S2", 0x1FFF0, 3, Bytes(0, 32))},
         true,
         "addresses 020000 to 02000F" + outside},
        {"one byte past it",
         0,
         {MakeSRecord("S2", 0x1FFFF, 3, {0x12, 0x34})},
         true,
         "address 020000 lies outside the 128 KiB image (000000 to 01FFFF)"},
        {"a line that ends on the last byte",
         0,
         {MakeSRecord("S2", 0x1FFF0, 3, Bytes(0, 16))},
         true},
        {"far above", 0, {MakeSRecord("S3", 0xFFFFF000, 4, {0x12})}, false},
        {"no data bytes", 0, {"S1030010EC", "S9030000FC"}, false},
        {"only header and end", 0, {"S00600004844521B", "S9030000FC"}, false},
        {"below the base", 0xFFF400, {MakeSRecord("S2", 0xFFF3FF, 3, {0x12})}, false},
        {"at the base", 0xFFF400, {MakeSRecord("S2", 0xFFF400, 3, {0x12})}, true},
        {"past the image from the base",
         0xFFF400,
         {MakeSRecord("S2", 0xFFF400, 3, {0x12}), MakeSRecord("S3", 0x101F3FE, 4, {1, 2, 3, 4})},
         true,
         "addresses 101F400 to 101F401 lie outside the 128 KiB image (FFF400 to 101F3FF)"},
        // An S3 line that runs past the top of the address space lands nowhere.
        {"past FFFFFFFF",
         0,
         {MakeSRecord("S1", 0, 2, {0x12}), MakeSRecord("S3", 0xFFFFFFFE, 4, {1, 2, 3, 4})},
         true,
         "addresses FFFFFFFE to 100000001" + outside},
    };
    for (const auto& c : cases) {
        ProgramFileCheck check(c.base);
        // Every line but the last must pass; ASSERT stops at the first surprise, since later
        // results depend on the lines before.
        for (std::size_t i = 0; i < c.lines.size(); ++i)
            ASSERT_EQ(check.Fault(c.lines[i]), i + 1 == c.lines.size() ? c.fault : "")
                << c.what << ": " << c.lines[i];
        // Without a fault, FaultLine gives the number of the last line checked, so one expectation
        // serves both kinds of row.
        EXPECT_EQ(check.FaultLine(), c.lines.size()) << c.what;
        EXPECT_EQ(check.HasImageData(), c.hasData) << c.what;
    }
}

// The line at fault need not be the one being checked. Data outside the image is held back until
// some data lands inside; Fault then reports it while reading the later line, and FaultLine points
// back to the earlier one. Callers therefore have to take the number from FaultLine and not count
// lines themselves.
TEST(ProgramFileCheck, AFaultNamesItsLine) {
    const std::string a = MakeSRecord("S1", 0x100, 2, Bytes(0, 16));
    const std::string far = MakeSRecord("S3", 0x40000, 4, Bytes(0, 2));
    const std::string outside =
        "addresses 040000 to 040001 lie outside the 128 KiB image (000000 to 01FFFF)";
    const struct {
        const char* what;
        std::vector<std::string> lines;
        std::string fault;
        std::size_t line;
    } cases[] = {
        {"inside, then outside", {a, "", far}, outside, 3},
        // Data outside is a fault once data lands inside, and the line it names is its own.
        {"outside, then inside", {"S0", far, "", a}, outside, 2},
        {"outside twice, then inside", {far, MakeSRecord("S2", 0x50000, 3, {1}), a}, outside, 1},
        // Read in order, a fault of its own on a line between comes first.
        {"outside, a bad line, inside",
         {far, "S9030000FF", a},
         "checksum FF where the line's bytes give FC",
         2},
        {"the same bytes again",
         {a, "S9030000FC", a},
         "writes addresses 000100 to 00010F, which line 1 writes too",
         3},
        {"one byte again",
         {a, MakeSRecord("S2", 0x10F, 3, {7, 8})},
         "writes address 00010F, which line 1 writes too",
         2},
        // Over two earlier lines: the first one met is named, with its part.
        {"over two lines",
         {a, MakeSRecord("S1", 0x110, 2, Bytes(0, 16)), MakeSRecord("S1", 0x10C, 2, Bytes(0, 8))},
         "writes addresses 00010C to 00010F, which line 1 writes too",
         3},
        // Only data lines count: not the header, the end, blank lines or the counts themselves.
        {"counts after other lines",
         {"S0", a, "", "S5030001FB", "S9030000FC", MakeSRecord("S2", 0x200, 3, {1}), "S5030001FB"},
         "S5 counts 1 data records, the file has 2 before it",
         7},
    };
    for (const auto& c : cases) {
        ProgramFileCheck check;
        std::string fault;
        // Stops at the first fault, as a reader of a file would, so that FaultLine is asked about
        // that fault.
        for (const std::string& line : c.lines)
            if (fault = check.Fault(line); !fault.empty())
                break;
        EXPECT_EQ(fault, c.fault) << c.what;
        EXPECT_EQ(check.FaultLine(), c.line) << c.what;
    }
}

// The built-in kernels have to satisfy the same rules as a file.
TEST(ProgramFileCheck, TheKernelsPass) {
    for (int cpu = 0; cpu < CpuCount; ++cpu) {
        // The window starts at the kernel's own base address. One check takes all its lines, so
        // overlaps and record counts between lines are tested along with each line's form.
        ProgramFileCheck check(KernelBaseAddress(cpu));
        for (const std::string& line : KernelLines(cpu))
            EXPECT_EQ(check.Fault(line), "") << KernelFor(cpu).name << ": " << line;
        EXPECT_TRUE(check.HasImageData()) << KernelFor(cpu).name;
    }
}

TEST(ProgramFileCheck, LoadKeepsTheLinesButTheBlankOnes) {
    TempFolder tmp;
    const std::string data = MakeSRecord("S1", 0x10, 2, {0xAA});
    // Mixes the line ends CR LF, LF and a lone CR, has an empty line and one of blanks, and leaves
    // the last line without an end. Three lines must remain.
    WriteWholeFile(tmp / "p.kpg", "S00600004844521B\r\n\r\n  \n" + data + "\rS9030000FC");
    const ProgramLines lines = ProgramFileCheck::Load(tmp / "p.kpg");
    ASSERT_EQ(lines.Size(), 3u);
    EXPECT_EQ(lines[0], "S00600004844521B");
    EXPECT_EQ(lines[1], data);
    EXPECT_EQ(lines[2], "S9030000FC");

    // Line numbers count the blank lines.
    WriteWholeFile(tmp / "q.kpg", data + "\n\n\n" + "S1040000AB00\n");
    try {
        // Load has to throw here; coming back at all is the failure.
        ProgramFileCheck::Load(tmp / "q.kpg");
        ADD_FAILURE() << "accepted";
    } catch (const EFlashImage& e) {
        EXPECT_EQ(e.Message(), "File \"" + tmp / "q.kpg" +
                                   "\", line 4: checksum 00 where the line's bytes give 50");
    }
}

TEST(ProgramFileCheck, SizeLimit) {
    TempFolder tmp;
    const std::string data = MakeSRecord("S1", 0x10, 2, {0xAA}) + "\n";
    const std::size_t limit = ProgramFileCheck::MaxFileSize;
    // Padded with line ends to exactly the limit, which is still accepted. The padding is all
    // blank lines, so one line is kept.
    WriteWholeFile(tmp / "full.kpg", data + std::string(limit - data.size(), '\n'));
    EXPECT_EQ(ProgramFileCheck::Load(tmp / "full.kpg").Size(), 1u);

    // One byte more than the file above, which is the smallest size refused.
    WriteWholeFile(tmp / "over.kpg", data + std::string(limit - data.size() + 1, '\n'));
    // A device has no size to look at and may never end: it is refused before a byte is read.
    const std::pair<std::string, std::string> cases[] = {
        {tmp / "over.kpg", " is over 4 MiB: too big for a program of the 128 KiB image"},
        {"/dev/zero", " is a character device, not a regular file"},
    };
    for (const auto& [path, refusal] : cases) {
        try {
            ProgramFileCheck::Load(path);
            ADD_FAILURE() << "accepted " << path;
        } catch (const EFlashImage& e) {
            EXPECT_EQ(e.Message(), "File \"" + path + "\"" + refusal);
        }
    }
}

// The first block device of the machine, or empty.
std::string SomeBlockDevice() {
    // Passing the error code makes an unreadable /dev give an empty range instead of an exception,
    // and the result is then empty. Only /dev itself is searched, not its subfolders.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev", error))
        if (entry.is_block_file(error))
            return entry.path().string();
    return {};
}

// Each kind of special file must be refused by its type, with the path as the caller gave it. For
// the link, the type is that of its target.
TEST(ProgramFileCheck, OnlyARegularFileIsRead) {
    TempFolder tmp;
    const std::string fifo = tmp / "fifo.kpg";
    // Opening a FIFO for reading normally blocks until something opens it for writing, and nothing
    // here does. A Load that opened before looking at the type would hang, hence the time limit
    // below.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string socket = tmp / "socket.kpg";
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket.c_str());
    // Binding is what creates the socket file, so no listen is needed. The temporary path has to
    // fit in sun_path, or the socket would appear under a shortened name.
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // Reached through a link, as a user may have it.
    std::filesystem::create_symlink("/dev/null", tmp / "null.kpg");

    const struct {
        std::string path;
        const char* kind;
    } cases[] = {
        {fifo, "a FIFO"},
        {tmp / "null.kpg", "a character device"},
        {socket, "a socket"},
        {SomeBlockDevice(), "a block device"},
    };
    for (const auto& c : cases) {
        // Not every machine has a block device in /dev, a container for instance, so that row is
        // skipped with a note and not failed.
        if (c.path.empty()) {
            std::printf("no block device on this machine: that row is left out\n");
            continue;
        }
        SCOPED_TRACE(c.path);
        // Runs on a thread of its own so that the test can give up waiting. The async policy is
        // needed: a deferred task would start only in get, on this thread, and the wait could not
        // time out. Capturing c by reference is fine because get finishes the task within this
        // round of the loop.
        auto load = std::async(std::launch::async, [&c] {
            try {
                ProgramFileCheck::Load(c.path);
                return std::string("accepted");
            } catch (const EFlashImage& e) {
                return e.Message();
            }
        });
        // A future from std::async waits for its task when destroyed, so a stuck reader would hang
        // the test even after the failure was noted. Opening the FIFO for writing releases it, and
        // O_NONBLOCK keeps this open from blocking in turn if no reader is there.
        if (load.wait_for(std::chrono::seconds(20)) == std::future_status::timeout) {
            // Let a reader held in the FIFO's open go, so that the test can end.
            ::close(::open(c.path.c_str(), O_WRONLY | O_NONBLOCK));
            ADD_FAILURE() << "still waiting on " << c.path;
        }
        // An exception of another type comes out of get here and fails the test.
        EXPECT_EQ(load.get(), "File \"" + c.path + "\" is " + c.kind + ", not a regular file");
    }
    ::close(listener);
}

} // namespace
