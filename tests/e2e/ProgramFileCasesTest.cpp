// Program files the flasher must refuse before it talks to the ECU, each opened in the window and
// given to `fessolt --download`, with the stand-in ECU on the line: a refused file reaches it
// with no byte, and its flash keeps the program it had. A lower-case file, and one with a
// byte-order mark and a DOS end of file, program bit-exactly. `fessolt --check` refuses the same
// files with the same text, and sums up the others.
#include "flasher/CMainForm.h"
#include "platform/serial/PortNames.h"
#include "tests/e2e/FaultRow.h"
#include "tests/flasher/GeneratedImage.h"
#include "tests/flasher/SRecordText.h"
#include "tests/support/LineText.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempFolder.h"
#include "tools/ecusim/FlashSim.h"

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>

#include <filesystem>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace flasher;
using namespace ecusim;
using namespace platform;

namespace {

// What SetUp puts at the path. LowerCase and MarkedAndEnded are made from a generated image and
// must program; the special kinds, the folder and the missing path must be refused.
enum class Make { File, Folder, Missing, LowerCase, MarkedAndEnded, Fifo, Device, Socket };

// One program file and the refusal it earns, used by all three tests, so the window, the download
// and the check are held to the same text.
struct FileRow {
    const char* name;
    Make make;
    // Used for Make::File alone; the other kinds are built without it.
    std::string content;
    // The refusal: prefix + the quoted path + suffix; both empty for a file that programs.
    std::string prefix;
    std::string suffix;
};

// Lets GoogleTest print the row by its name; a dump of the content could run to over 4 MiB.
std::ostream& operator<<(std::ostream& out, const FileRow& row) {
    return out << row.name;
}

// 2 address bytes, 16 data bytes and 1 checksum byte make a count of 19, or 0x13. The line has 2 +
// 2 + 19 * 2 = 42 characters, with the checksum in the last two, from offset 40. The damaged rows
// cut and patch the lines at offsets that rest on this.
const std::string kLine1 = MakeSRecord("S1", 0x0100, 2, Bytes(0x10, 16));
// Follows directly on the first line, 000110 after 00010F, so the two do not overlap.
const std::string kLine2 = MakeSRecord("S1", 0x0110, 2, Bytes(0x20, 16));
const std::string kHeader = "S00600004844521B";
// The bytes 03, 00 and 00 add up to 03, whose ones' complement is FC. The row that ends in FF
// expects to be told this value.
const std::string kEnd = "S9030000FC";

// The length of 24 is given because the literal contains zero bytes, at the first of which the
// string would otherwise end. The literal is split after \x7f, since the E that follows is a hex
// digit and would be taken into the escape.
std::string Elf() {
    // The start of an x86-64 executable: the header, then binary noise with line ends in it.
    std::string bytes("\x7f"
                      "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x02\0\x3e\0\x01\0\0\0",
                      24);
    // 37 is odd, so 256 steps go through every byte value once and 512 go through them twice, line
    // feeds and carriage returns included.
    for (int i = 0; i < 512; ++i)
        bytes += static_cast<char>(i * 37 % 256);
    return bytes;
}

// Touches only A to F, so the S that starts each record stays a capital.
std::string LowerCase(const std::string& text) {
    std::string out = text;
    for (std::size_t i = 0; i < out.size(); ++i)
        if (out[i] >= 'A' && out[i] <= 'F')
            out[i] = static_cast<char>(out[i] - 'A' + 'a');
    return out;
}

class ProgramFiles : public ::testing::TestWithParam<FileRow> {
protected:
    void SetUp() override {
        const FileRow& row = GetParam();
        // The name and extension are the same for every kind, so nothing but the file itself can
        // decide its fate.
        path = folder / "program.kpg";
        switch (row.make) {
        case Make::File:
            WriteWholeFile(path, row.content);
            break;
        case Make::Folder:
            std::filesystem::create_directory(path);
            break;
        case Make::Missing:
            break;
        case Make::LowerCase:
        case Make::MarkedAndEnded: {
            // The ends are exclusive. The second range is the last 64 bytes of the 128 KiB image,
            // so the top edge is covered, and the gap between the two has to come out as FF.
            const GeneratedImage image =
                MakeGeneratedImage(folder.Path(), {{0x0, 0x600}, {0x1FFC0, 0x20000}});
            ASSERT_FALSE(image.kpgPath.empty()) << "srec_cat failed";
            const std::string upper = ReadWholeFile(image.kpgPath);
            // With no letter among the hex digits, the lower-case file would equal the original
            // and the row would prove nothing.
            ASSERT_NE(upper.find_first_of("ABCDEF"), std::string::npos);
            // srecord reads the lower-case file too, and the other one as it stands before its
            // mark and its end: its image is the judge.
            const std::string judged = folder / "judged.kpg";
            if (row.make == Make::LowerCase) {
                WriteWholeFile(path, LowerCase(upper));
                WriteWholeFile(judged, LowerCase(upper));
            } else {
                // EF BB BF is the UTF-8 byte-order mark and 1A is the DOS end-of-file character,
                // here with a line end after it. The judged copy has neither.
                WriteWholeFile(path, "\xEF\xBB\xBF" + upper + "\x1A\r\n");
                WriteWholeFile(judged, upper);
            }
            const std::string bin = folder / "reference.bin";
            // Filling from 0 to 0x20000 gives a file of exactly 128 KiB with FF wherever no record
            // writes, which is what the whole flash is later compared with.
            const std::string command = "srec_cat " + judged + " -fill 0xFF 0 0x20000 -o " + bin +
                                        " -binary >/dev/null 2>&1";
            ASSERT_EQ(std::system(command.c_str()), 0);
            reference = ReadWholeFile(bin);
            // Two sources must agree before either program is judged: the image that the generator
            // expected and the one srec_cat read.
            ASSERT_EQ(reference, std::string(image.expected.begin(), image.expected.end()));
            break;
        }
        case Make::Fifo:
            // Opening a FIFO for reading normally blocks until a writer comes, and none does, so a
            // program that just opens the path would hang.
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
            break;
        case Make::Device:
            // The link is followed, so the refusal speaks of a character device, and making a link
            // needs no special rights.
            std::filesystem::create_symlink("/dev/null", path);
            break;
        case Make::Socket: {
            // bind creates the socket's file, and closing the descriptor leaves that file in
            // place, which is all the row needs. snprintf keeps the path within sun_path and ends
            // it with a zero.
            const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
            ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address),
                      0);
            ::close(listener);
            break;
        }
        }
        // For the folder this gives Cannot open file "<path>": Is a directory. Rows that program
        // have both parts empty and leave the refusal empty.
        if (!row.prefix.empty() || !row.suffix.empty())
            refusal = row.prefix + "\"" + path + "\"" + row.suffix;

        FlashOptions options;
        options.flashOut = folder / "flash.bin";
        sim = std::make_unique<FlashSim>(options);
        sim->Start();
        // Copied before any program runs, so that a later change shows against it.
        before = sim->Ecu().Flash();
    }
    void TearDown() override { PortNames::Clear(); }

    // Nothing reached the ECU: not one byte, and its flash is as it was.
    void ExpectEcuUntouched() {
        EXPECT_EQ(sim->BytesReceived(), 0u);
        EXPECT_TRUE(sim->Ecu().LengthBytes().empty());
        EXPECT_EQ(sim->Ecu().BlocksWritten(), 0);
        // Compared inside EXPECT_TRUE so that a difference gives one short message, not a printout
        // of both flashes.
        EXPECT_TRUE(sim->Ecu().Flash() == before) << "the flash changed";
    }
    // The session must have been brought to its end, and the whole flash must match, the FF
    // between the two ranges included.
    void ExpectProgrammed() {
        EXPECT_TRUE(sim->Ecu().Ended());
        const auto flash = sim->Ecu().Flash();
        EXPECT_TRUE(std::string(flash.begin(), flash.end()) == reference)
            << "the flash differs from srec_cat's image";
    }

    TempFolder folder;
    std::string path;
    std::string refusal; // empty: the file programs
    // The 128 KiB image as raw bytes, filled in only for the rows that program.
    std::string reference;
    std::unique_ptr<FlashSim> sim;
    std::vector<std::uint8_t> before;
};

TEST_P(ProgramFiles, OpenedInTheWindow) {
    Watchdog watchdog(GetParam().name, std::chrono::seconds(30));
    ScriptedDialogs dialogs;
    TMainForm form;
    form.findChild<QTimer*>("Tempo")->setInterval(20);
    // Has to come before the download, which opens the port by the name COM1.
    PortNames::Map("COM1", sim->SlavePath());
    const auto item = [&](const char* name) { return form.findChild<QAction*>(name); };

    // The answer for the file dialog is queued first, because trigger runs the whole Open before
    // it returns.
    dialogs.files.push_back(path);
    item("Apri")->trigger();
    if (refusal.empty()) {
        // The file dialog itself is the one question asked; a second would be an error message.
        ASSERT_EQ(dialogs.asked.size(), 1u) << dialogs.asked.back().text;
        EXPECT_TRUE(item("DownLoad")->isEnabled());
        item("DownLoad")->trigger();
        // The status can be read straight away, since the download is finished when trigger
        // returns.
        EXPECT_EQ(form.findChild<QLabel*>("StatusText")->text(),
                  "DownLoad Completato con successo!!!");
        ExpectProgrammed();
        return;
    }

    // The file dialog and then the error, which is why the refusal is looked for at index 1.
    ASSERT_EQ(dialogs.asked.size(), 2u);
    EXPECT_EQ(dialogs.asked[1].text, refusal);
    EXPECT_EQ(dialogs.asked[1].caption, "Apri file Q31");
    EXPECT_EQ(dialogs.asked[1].icon, Dialogs::Icon::Error);
    // The file is not kept and the window is as before the Open.
    EXPECT_FALSE(form.HasFile());
    // The title of a window without a file, so the refused name must not have slipped in.
    EXPECT_EQ(form.windowTitle(), "Fessolt Marvessa v. 0.0.0.1  [:Senza Titolo]");
    EXPECT_TRUE(item("Apri")->isEnabled());
    EXPECT_FALSE(item("Chiudi")->isEnabled());
    EXPECT_FALSE(item("DownLoad")->isEnabled());
    EXPECT_TRUE(form.findChild<QPlainTextEdit*>("VistaFileRichEdit")->toPlainText().isEmpty());

    // Neither way of starting a download reaches the ECU.
    form.findChild<QToolButton*>("DlSpeedButton")->click();
    // Called directly, this goes past the disabled menu item, so the handler itself has to stop
    // for want of a file. The count of dialogs staying at 2 shows that it does so without a
    // message.
    form.DownLoadClick();
    EXPECT_EQ(dialogs.asked.size(), 2u);
    ExpectEcuUntouched();
}

// The same file through the command-line program in its own process, with its two outputs caught
// in files so that each can be compared on its own.
TEST_P(ProgramFiles, GivenToFessoltDownload) {
    Watchdog watchdog(GetParam().name, std::chrono::seconds(30));
    const std::string out = folder / "fessolt.out", err = folder / "fessolt.err";
    // Killed long before the watchdog would end the test, so that a hung run leaves nothing.
    const std::string command = "timeout -s KILL 20 " + std::string(FESSOLT_PATH) + " --download " +
                                path + " --port COM1=" + sim->SlavePath() + " >" + out + " 2>" +
                                err;
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not an exit code, so it is unpacked before the
    // comparisons with 0 and 2.
    ASSERT_TRUE(WIFEXITED(status));
    if (refusal.empty()) {
        EXPECT_EQ(WEXITSTATUS(status), 0) << ReadWholeFile(err);
        ExpectProgrammed();
        return;
    }
    // A refused file is the caller's to mend, like a wrong command line.
    EXPECT_EQ(WEXITSTATUS(status), 2);
    // The refusal and its line end are the whole of standard error, with no prefix and no second
    // message.
    EXPECT_EQ(ReadWholeFile(err), refusal + "\n");
    EXPECT_EQ(ReadWholeFile(out), "");
    ExpectEcuUntouched();
}

TEST_P(ProgramFiles, GivenToFessoltCheck) {
    Watchdog watchdog(GetParam().name, std::chrono::seconds(30));
    // No display and no device: the check needs neither.
    const ProgramRun run = RunProgram({FESSOLT_PATH, "--check", path},
                                      {folder.Path(),
                                       {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"},
                                       {},
                                       0,
                                       {},
                                       std::chrono::seconds(20)});
    if (refusal.empty()) {
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        // The image's CRC-32 as srec_cat gives it for the image it read.
        const std::string crc = folder / "crc.bin";
        WriteWholeFile(folder / "reference.bin", reference);
        // srec_cat appends the CRC at 0x20000, just past the image. The crop keeps those 4 bytes
        // and the offset moves them to address 0, so the file holds nothing but the CRC.
        const std::string command = "srec_cat " + (folder / "reference.bin") +
                                    " -binary -crc32-b-e 0x20000 -crop 0x20000 0x20004 -offset "
                                    "-0x20000 -o " +
                                    crc + " -binary >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
        const std::string bytes = ReadWholeFile(crc);
        ASSERT_EQ(bytes.size(), 4u);
        char hex[16];
        // The CRC is stored high byte first, so printing the bytes in order gives the number. The
        // casts matter where char is signed: a byte of 9A would otherwise be printed as FFFFFF9A.
        std::snprintf(hex, sizeof hex, "%02X%02X%02X%02X", static_cast<unsigned char>(bytes[0]),
                      static_cast<unsigned char>(bytes[1]), static_cast<unsigned char>(bytes[2]),
                      static_cast<unsigned char>(bytes[3]));
        // The line ends on both sides make sure that a whole line matches and not a part of one.
        EXPECT_NE(run.out.find("\nCRC-32 of the 128 KiB image: " + std::string(hex) + "\n"),
                  std::string::npos)
            << run.out;
        // The ends printed are inclusive: the range made up to 0x600 shows as 0005FF, and the one
        // up to 0x20000 as 01FFFF.
        EXPECT_NE(run.out.find("\nAddress ranges: 000000-0005FF, 01FFC0-01FFFF\n"),
                  std::string::npos)
            << run.out;
    } else {
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, refusal + "\n");
        EXPECT_EQ(run.out, "");
    }
    // Holds for the good files as well: a check reads the file and sends nothing.
    ExpectEcuUntouched();
}

// Also the answer when every data record lies beyond the image, as in OutsideTheImage, whose
// records start at 0x20000 and 0xFFFFF000.
const std::string kNoData = " has no data byte for the image (addresses 000000 to 01FFFF)";
// For a record that straddles the edge: 16 bytes from 0x1FFF8 put 8 inside and 8 outside, at
// 020000 to 020007.
const std::string kOutside = " lie outside the 128 KiB image (000000 to 01FFFF)";

INSTANTIATE_TEST_SUITE_P(
    Files, ProgramFiles,
    ::testing::Values(
        FileRow{"Empty", Make::File, "", "File ", kNoData},
        FileRow{"OnlyBlankLines", Make::File, "\r\n\r\n   \n", "File ", kNoData},
        FileRow{"Text", Make::File, "Release notes\r\n\r\nS1 lines follow\r\n", "File ",
                ", line 1: not an S-record"},
        FileRow{"Elf", Make::File, Elf(), "File ", ", line 1: not an S-record"},
        FileRow{"OutsideTheImage", Make::File,
                LineText({kHeader, MakeSRecord("S2", 0x20000, 3, Bytes(1, 16)),
                          MakeSRecord("S3", 0xFFFFF000, 4, Bytes(1, 16)), kEnd},
                         "\r\n"),
                "File ", kNoData},
        FileRow{"BadChecksum", Make::File,
                LineText({kHeader, kLine1, kLine2.substr(0, 40) + "00", kEnd}, "\r\n"), "File ",
                ", line 3: checksum 00 where the line's bytes give " + kLine2.substr(40)},
        // A copy cut short: the last line ends early and nothing follows.
        FileRow{"TruncatedLine", Make::File,
                LineText({kHeader, kLine1}, "\r\n") + kLine2.substr(0, 25), "File ",
                ", line 3: 25 characters where its count 13 wants 42"},
        FileRow{"WrongLength", Make::File,
                LineText({kHeader, kLine1.substr(0, 38) + kLine1.substr(40), kLine2, kEnd}, "\r\n"),
                "File ", ", line 2: 40 characters where its count 13 wants 42"},
        FileRow{"NonHex", Make::File,
                LineText({kHeader, kLine1, kLine2.substr(0, 20) + "G" + kLine2.substr(21), kEnd},
                         "\r\n"),
                "File ", ", line 3: character 21 is not a hex digit"},
        FileRow{"OverFourMiB", Make::File,
                LineText({kHeader, kLine1, kEnd}, "\r\n") + std::string(4u << 20, '\n'), "File ",
                " is over 4 MiB: too big for a program of the 128 KiB image"},
        FileRow{"Missing", Make::Missing, "", "Cannot open file ", ": No such file or directory"},
        FileRow{"Folder", Make::Folder, "", "Cannot open file ", ": Is a directory"},
        FileRow{"LowerCaseHex", Make::LowerCase, "", "", ""},
        FileRow{"CountOfRecords", Make::File,
                LineText({kHeader, kLine1, kLine2, "S5030003F9", kEnd}, "\r\n"), "File ",
                ", line 4: S5 counts 3 data records, the file has 2 before it"},
        FileRow{"EndWithABadChecksum", Make::File,
                LineText({kHeader, kLine1, kLine2, "S9030000FF"}, "\r\n"), "File ",
                ", line 4: checksum FF where the line's bytes give FC"},
        FileRow{"ReservedS4", Make::File, LineText({kHeader, "S4030000FC", kLine1, kEnd}, "\r\n"),
                "File ", ", line 2: S4 is a reserved record type"},
        FileRow{"WrittenTwice", Make::File,
                LineText({kHeader, kLine1, kLine2, kLine1, kEnd}, "\r\n"), "File ",
                ", line 4: writes addresses 000100 to 00010F, which line 2 writes too"},
        FileRow{
            "PartlyOutside", Make::File,
            LineText({kHeader, kLine1, MakeSRecord("S2", 0x1FFF8, 3, Bytes(1, 16)), kEnd}, "\r\n"),
            "File ", ", line 3: addresses 020000 to 020007" + kOutside},
        FileRow{"Fifo", Make::Fifo, "", "File ", " is a FIFO, not a regular file"},
        FileRow{"Device", Make::Device, "", "File ", " is a character device, not a regular file"},
        FileRow{"Socket", Make::Socket, "", "File ", " is a socket, not a regular file"},
        FileRow{"MarkAndDosEnd", Make::MarkedAndEnded, "", "", ""}),
    RowName<FileRow>);

} // namespace
