/*
 * Runs ConsoleSettings against real files in a temporary folder and checks both the fields it
 * hands back and the records that reach the disk. A test lets Open write the default file or lays
 * down its own records first, then calls ReadSettings, ApplyChannelSettings or WriteSettings.
 * Records go in and come out through a separate AppCfg document, so a value that stayed in the
 * memory of the settings object does not pass as saved. Open has to come first: without a document
 * the reads tell the window to close and a write leaves no file. Channel records have no key of
 * their own but are matched to quantities by their order, which is why so many cases turn on
 * record positions.
 */
#include "console/shell/ConsoleSettings.h"

#include "ShellTestSupport.h"
#include "console/config/Appcfg.h"
#include "platform/Convert.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace console;
using namespace platform;

namespace {

const std::string kTable = "CNSCFGTABLE";

// The three fields stay text, so a code with a blank such as " 0" or a number such as " 1"
// survives unchanged and the comparison tells it from "0" or "1".
struct Rec {
    std::string code, name, number;
    bool operator==(const Rec&) const = default;
};

// GoogleTest prints a record with this when a comparison fails; the quotes make blanks and empty
// fields visible.
std::ostream& operator<<(std::ostream& os, const Rec& r) {
    return os << "{'" << r.code << "', '" << r.name << "', '" << r.number << "'}";
}

// Loads the file afresh on each call, so the result is what was saved and not what a
// ConsoleSettings holds in memory. The index in the vector is the record's position in the table.
std::vector<Rec> ReadRecords(const std::string& path) {
    AppCfg doc;
    doc.Load(path);
    std::vector<Rec> recs;
    for (unsigned r = 0; r < doc.RecordCount(kTable); ++r)
        recs.push_back({doc.GetField(kTable, "CODICE_OGGETTO", r),
                        doc.GetField(kTable, "FILE_NAME", r),
                        doc.GetField(kTable, "NUMERO_POS", r)});
    return recs;
}

// Builds the table in the order the document needs: table, fields, then records. Codes may repeat,
// carry blanks or be absent, since nothing is checked here.
void WriteSettingsFile(const std::string& path, const std::vector<Rec>& recs) {
    AppCfg doc;
    doc.AddTable(kTable);
    for (const char* field : {"CODICE_OGGETTO", "FILE_NAME", "NUMERO_POS"})
        doc.AddField(kTable, field);
    // SetField addresses a record by its index, so the record has to be added before its fields
    // are set; record r of the file is then recs[r].
    for (unsigned r = 0; r < recs.size(); ++r) {
        doc.AddRecord(kTable);
        doc.SetField(kTable, "CODICE_OGGETTO", recs[r].code, r);
        doc.SetField(kTable, "FILE_NAME", recs[r].name, r);
        doc.SetField(kTable, "NUMERO_POS", recs[r].number, r);
    }
    doc.Save(path, "DOCCNSCFGTABLE", true);
}

// Five leading records come before the 254 channels, so channel n stands at index 5 + n and the
// whole table has 259 records. Code "5" stands before code "3", which puts the messages file at
// index 3 and the count at index 4; the tests below use these positions directly.
std::vector<Rec> DefaultRecords() {
    std::vector<Rec> recs = {{"0", "", ""},
                             {"1", "COM1", "38400"},
                             {"2", "", ""},
                             {"5", "", ""},
                             {"3", "Counter_Of_Total_Channels", "254"}};
    for (int n = 0; n < 254; ++n)
        recs.push_back({"4", "Channel_" + std::to_string(n), "1"});
    return recs;
}

// The default file as the document format lays it out, written out by hand.
std::string DefaultFileBytes() {
    // The text is compared byte for byte, line ends included. NRECORDS is a literal 259, the 5
    // leading records plus 254 channels, and has to change together with DefaultRecords.
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<!-- Ostrel Prax Configuration File -->\n"
                       "<!-- Do Not Modify This File !! -->\n"
                       "<!-- DTD Section -->\n"
                       "<!DOCTYPE DOCCNSCFGTABLE [\n"
                       "<!ELEMENT DOCCNSCFGTABLE (COMPANY,APPLICATION,VERSION,CNSCFGTABLE)>\n"
                       "<!ELEMENT COMPANY (#PCDATA)>\n"
                       "<!ELEMENT APPLICATION (#PCDATA)>\n"
                       "<!ELEMENT VERSION (#PCDATA)>\n"
                       "<!ELEMENT CNSCFGTABLE_REC (CODICE_OGGETTO,FILE_NAME,NUMERO_POS)>\n"
                       "<!ATTLIST CNSCFGTABLE_REC POS CDATA #REQUIRED>\n"
                       "<!ELEMENT CODICE_OGGETTO (#PCDATA)>\n"
                       "<!ELEMENT FILE_NAME (#PCDATA)>\n"
                       "<!ELEMENT NUMERO_POS (#PCDATA)>\n"
                       "<!ELEMENT CNSCFGTABLE (CNSCFGTABLE_REC*)>\n"
                       "<!ATTLIST CNSCFGTABLE NRECORDS CDATA #REQUIRED>\n"
                       "]>\n"
                       "<DOCCNSCFGTABLE>\n"
                       "<!-- KEYS Section -->\n"
                       "<COMPANY><![CDATA[OSTREL PRAX]]></COMPANY>\n"
                       "<APPLICATION><![CDATA[DRAVINA'99]]></APPLICATION>\n"
                       "<VERSION><![CDATA[3.0]]></VERSION>\n"
                       "<!-- LISTS Section -->\n"
                       "<!-- TABLES Section -->\n"
                       "<CNSCFGTABLE NRECORDS=\"259\">\n";
    const std::vector<Rec> recs = DefaultRecords();
    // POS counts from 0, so the last record carries 258.
    for (size_t r = 0; r < recs.size(); ++r)
        text += "<CNSCFGTABLE_REC POS=\"" + std::to_string(r) + "\">\n" +
                "<CODICE_OGGETTO><![CDATA[" + recs[r].code + "]]></CODICE_OGGETTO>\n" +
                "<FILE_NAME><![CDATA[" + recs[r].name + "]]></FILE_NAME>\n" +
                "<NUMERO_POS><![CDATA[" + recs[r].number + "]]></NUMERO_POS>\n" +
                "</CNSCFGTABLE_REC>\n";
    return text + "</CNSCFGTABLE>\n</DOCCNSCFGTABLE>\n<!-- END of Document -->\n";
}

// The settings object starts without a document, and each test decides whether and how to open
// one. The folder is declared first and therefore outlives the settings.
class SettingsFile : public ::testing::Test {
protected:
    std::string Path() const { return ConsoleSettings::PathIn(folder.Path()); }
    // Overwrites the file and opens it again; a test may call this repeatedly on the same object,
    // each time with other records.
    void OpenWith(const std::vector<Rec>& recs) {
        WriteSettingsFile(Path(), recs);
        settings.Open(folder.Path());
    }

    TempFolder folder;
    ConsoleSettings settings;
};

TEST_F(SettingsFile, FirstRunWritesTheDefaultFileAndReadsItBack) {
    settings.Open(folder.Path());
    EXPECT_EQ(ReadWholeFile(Path()), DefaultFileBytes());
    EXPECT_EQ(XmlLint(Path()), "");

    // The fields start with stale values on purpose: a record that is present but empty must clear
    // its field, while a missing record leaves it alone.
    SettingsFields fields;
    fields.ConsoleDeviceFile = "old.DCN";
    fields.SerialSettings.portName = "COM3";
    const ConsoleSettings::ReadResult result = settings.ReadSettings(fields);
    EXPECT_FALSE(result.closeWindow);
    // The code "0" record of the default file names no device, so the console commands go off; the
    // next test names one and they stay on.
    EXPECT_TRUE(result.disableConsoleCommands);
    EXPECT_EQ(fields.ConsoleDeviceFile, "");
    EXPECT_EQ(fields.CalibrationFolder, "");
    EXPECT_EQ(fields.MessagesFile, "");
    EXPECT_EQ(fields.SerialSettings.portName, "COM1");
    EXPECT_EQ(fields.SerialSettings.baudRate, 38400);
}

// The file holds a single record, so the unchanged bytes also show that Open does not fill in the
// records the default file would have.
TEST_F(SettingsFile, AnExistingFileIsLoadedNotReplaced) {
    WriteSettingsFile(Path(), {{"0", "CNS_A1B2C3D4$01.DCN", ""}});
    const std::string before = ReadWholeFile(Path());
    settings.Open(folder.Path());
    EXPECT_EQ(ReadWholeFile(Path()), before);
    SettingsFields fields;
    EXPECT_FALSE(settings.ReadSettings(fields).disableConsoleCommands);
    EXPECT_EQ(fields.ConsoleDeviceFile, "CNS_A1B2C3D4$01.DCN");
}

// Codes are compared exactly: " 0" is passed over for the "0" after it, and "1 " is no port
// record, so COM3 and 57600 stay. There is no code "2" record either, and the calibration folder
// keeps its value.
TEST_F(SettingsFile, ReadTakesTheFirstRecordOfEachCodeAndKeepsFieldsWithoutOne) {
    OpenWith({{" 0", "blank.DCN", ""},
              {"0", "first.DCN", ""},
              {"0", "second.DCN", ""},
              {"5", "Italiano.dvl", ""},
              {"5", "English.dvl", ""},
              {"1 ", "COM4", "4800"}});
    SettingsFields fields;
    fields.CalibrationFolder = "/calib";
    fields.SerialSettings.portName = "COM3";
    fields.SerialSettings.baudRate = 57600;
    settings.ReadSettings(fields);
    EXPECT_EQ(fields.ConsoleDeviceFile, "first.DCN");
    EXPECT_EQ(fields.MessagesFile, "Italiano.dvl");
    EXPECT_EQ(fields.CalibrationFolder, "/calib");
    EXPECT_EQ(fields.SerialSettings.portName, "COM3");
    EXPECT_EQ(fields.SerialSettings.baudRate, 57600);
}

TEST_F(SettingsFile, TwelveQuantitiesUnderTheDefaultFile) {
    settings.Open(folder.Path());
    PacchettoCons packet = PacketOf(12);
    packet.Hide(4);
    // Stored count 254: every quantity is shown, whatever the packet had.
    EXPECT_EQ(settings.ApplyChannelSettings(packet).flags, ConsoleSettings::ChannelFlags::AllShown);
    EXPECT_EQ(ShownFlags(packet), std::vector<int>(12, 1));

    // Quantities 2 and 7 are hidden only after the flags were applied, since applying them has
    // just shown all twelve again.
    packet.Hide(2);
    packet.Hide(7);
    SettingsFields fields;
    fields.ConsoleDeviceFile = "/work/CNS_DEMO0001$01.DCN";
    fields.CalibrationFolder = "/work/gen";
    fields.MessagesFile = "/usr/share/dravina/Italiano.dvl";
    fields.SerialSettings.portName = "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0";
    fields.SerialSettings.baudRate = 19200;
    settings.WriteSettings(fields, &packet);
    EXPECT_EQ(XmlLint(Path()), "");

    // Twelve quantities touch only channels 0 to 11. Channels 12 to 253 keep their "1" and their
    // place, so the file still has 259 records although the count now says 12.
    std::vector<Rec> expected = DefaultRecords();
    expected[0].name = fields.ConsoleDeviceFile;
    expected[1] = {"1", fields.SerialSettings.portName, "19200"};
    expected[2].name = fields.CalibrationFolder;
    expected[3].name = fields.MessagesFile;
    expected[4].number = "12";
    // Five leading records precede the channels: quantity 2 is record 7 and quantity 7 is record
    // 12.
    expected[5 + 2].number = "0";
    expected[5 + 7].number = "0";
    EXPECT_EQ(ReadRecords(Path()), expected);

    // The next run reads back the whole device path and the saved flags.
    ConsoleSettings next;
    next.Open(folder.Path());
    SettingsFields read;
    next.ReadSettings(read);
    EXPECT_EQ(read.SerialSettings.portName, fields.SerialSettings.portName);
    EXPECT_EQ(read.SerialSettings.baudRate, 19200);
    PacchettoCons again = PacketOf(12);
    EXPECT_EQ(next.ApplyChannelSettings(again).flags, ConsoleSettings::ChannelFlags::Stored);
    EXPECT_EQ(ShownFlags(again), (std::vector<int>{1, 1, 0, 1, 1, 1, 1, 0, 1, 1, 1, 1}));
    // Thirteen quantities do not match the stored 12, so none of the saved flags is used and even
    // the quantity hidden here is shown again.
    PacchettoCons other = PacketOf(13);
    other.Hide(0);
    EXPECT_EQ(next.ApplyChannelSettings(other).flags, ConsoleSettings::ChannelFlags::AllShown);
    EXPECT_EQ(ShownFlags(other), std::vector<int>(13, 1));
}

// Without a packet the write has no quantity count to go by: it sets channels 0 to 64 to "0",
// leaves 65 to 253 as they were, and keeps the 12 that the first write stored.
TEST_F(SettingsFile, WriteWithoutDeviceClearsChannelsZeroToSixtyFourAndKeepsTheCount) {
    settings.Open(folder.Path());
    PacchettoCons packet = PacketOf(12);
    SettingsFields fields;
    settings.WriteSettings(fields, &packet);
    settings.WriteSettings(fields, nullptr);
    EXPECT_EQ(XmlLint(Path()), "");

    const std::vector<Rec> recs = ReadRecords(Path());
    ASSERT_EQ(recs.size(), 259u);
    EXPECT_EQ(recs[4], (Rec{"3", "Counter_Of_Total_Channels", "12"}));
    for (int n = 0; n < 254; ++n)
        EXPECT_EQ(recs[5 + n], (Rec{"4", "Channel_" + std::to_string(n), n <= 64 ? "0" : "1"}))
            << "channel " << n;
}

// Where the walk stops decides which records a write touches; every case starts from the same
// file with two foreign channel records, a record after them and a code "3" record last.
TEST_F(SettingsFile, WriteUpdatesRecordsUpToTheLastChannel) {
    // Channels are numbered in the order the walk meets exact "4" codes, not by name: "x" becomes
    // Channel_0, " 4" is skipped without using up a number, and "y" becomes Channel_1. The records
    // behind them show whether the walk got that far.
    const std::vector<Rec> start = {{"4", "x", "7"},
                                    {" 4", "blank", "7"},
                                    {"4", "y", "7"},
                                    {"0", "old.DCN", ""},
                                    {"3", "counter", "99"}};
    struct Case {
        const char* name;
        int quantities; // -1: no packet
        std::vector<Rec> expected;
    };
    // With one quantity the walk stops at "x", so the device keeps old.DCN and the count keeps 99.
    // In the default layout the other records stand before the channels and are written before
    // such a stop. Without a packet the count record gets its proper name but keeps its number 99.
    // With five quantities the count becomes 5 although the file has room for only two flags.
    const std::vector<Case> cases = {
        {"one quantity: the walk ends after channel 0",
         1,
         {{"4", "Channel_0", "1"}, start[1], start[2], start[3], start[4]}},
        {"no quantities: no channel record is touched, nor anything after the first", 0, start},
        {"no packet: every channel up to 64 written hidden, the rest of the walk runs",
         -1,
         {{"4", "Channel_0", "0"},
          start[1],
          {"4", "Channel_1", "0"},
          {"0", "new.DCN", ""},
          {"3", "Counter_Of_Total_Channels", "99"}}},
        {"more quantities than records: all written, none added",
         5,
         {{"4", "Channel_0", "1"},
          start[1],
          {"4", "Channel_1", "1"},
          {"0", "new.DCN", ""},
          {"3", "Counter_Of_Total_Channels", "5"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder here;
        WriteSettingsFile(ConsoleSettings::PathIn(here.Path()), start);
        ConsoleSettings s;
        s.Open(here.Path());
        SettingsFields fields;
        fields.ConsoleDeviceFile = "new.DCN";
        // A null packet and a packet with no quantities are different cases: the first writes the
        // channels as hidden, the second touches none.
        if (c.quantities < 0) {
            s.WriteSettings(fields, nullptr);
        } else {
            PacchettoCons packet = PacketOf(c.quantities);
            s.WriteSettings(fields, &packet);
        }
        EXPECT_EQ(ReadRecords(ConsoleSettings::PathIn(here.Path())), c.expected);
    }
}

// The stored flags apply only if the first code "3" record has the expected name and the packet's
// own count. A missing record or another count shows everything; a record under another name
// leaves the packet as it was.
TEST_F(SettingsFile, ApplyChannelSettingsCases) {
    const Rec counter3 = {"3", "Counter_Of_Total_Channels", "3"};
    struct Case {
        const char* name;
        std::vector<Rec> recs;
        ConsoleSettings::ChannelFlags flags;
        std::vector<int> shown; // the packet starts with quantity 1 hidden
    };
    using F = ConsoleSettings::ChannelFlags;
    // Each channel record sets the next quantity. In the case with blanks, " 4" and "4 " are
    // skipped, so the three exact records give 1, 0, 1. With fewer records than quantities the
    // rest keep their state: record "0" hides quantity 0, quantity 1 stays hidden from the start
    // and quantity 2 stays shown, giving 0, 0, 1.
    const std::vector<Case> cases = {
        {"saved flags, exact \"1\" only",
         {counter3, {"4", "Channel_0", "0"}, {"4", "Channel_1", "1"}, {"4", "Channel_2", " 1"}},
         F::Stored,
         {0, 1, 0}},
        {"codes with blanks are not channel records",
         {counter3,
          {" 4", "Channel_0", "0"},
          {"4", "Channel_0", "1"},
          {"4 ", "c", "0"},
          {"4", "Channel_1", "0"},
          {"4", "Channel_2", "1"}},
         F::Stored,
         {1, 0, 1}},
        {"fewer channel records than quantities",
         {counter3, {"4", "Channel_0", "0"}},
         F::Stored,
         {0, 0, 1}},
        {"only the first count record counts",
         {counter3, {"3", "Counter_Of_Total_Channels", "7"}, {"4", "Channel_0", "0"}},
         F::Stored,
         {0, 0, 1}},
        {"another count",
         {{"3", "Counter_Of_Total_Channels", "4"}, {"4", "Channel_0", "0"}},
         F::AllShown,
         {1, 1, 1}},
        {"no count record",
         {{"3 ", "Counter_Of_Total_Channels", "3"}, {"4", "Channel_0", "0"}},
         F::AllShown,
         {1, 1, 1}},
        {"count record with another name",
         {{"3", "Counter_Of_Channels", "3"}, {"4", "Channel_0", "0"}},
         F::AsBuilt,
         {1, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder here;
        WriteSettingsFile(ConsoleSettings::PathIn(here.Path()), c.recs);
        ConsoleSettings s;
        s.Open(here.Path());
        // Quantity 1 starts hidden so that the results can be told apart: all shown turns it on, a
        // packet left alone keeps it off.
        PacchettoCons packet = PacketOf(3);
        packet.Hide(1);
        const ConsoleSettings::ChannelResult result = s.ApplyChannelSettings(packet);
        EXPECT_EQ(result.flags, c.flags);
        EXPECT_FALSE(result.closeWindow);
        EXPECT_EQ(ShownFlags(packet), c.shown);
    }
}

// The baud rate is converted in ReadSettings and the channel count in ApplyChannelSettings, so
// each case names the call that has to throw. Blanks and empty text count as errors too.
TEST_F(SettingsFile, NumbersThatAreNotDecimalIntegersRaiseTheConversionError) {
    struct Case {
        Rec rec;
        bool inRead; // ReadSettings, else ApplyChannelSettings
    };
    const std::vector<Case> cases = {
        {{"1", "COM1", "fast"}, true},
        {{"1", "COM1", " 38400"}, true},
        {{"1", "COM1", ""}, true},
        {{"3", "Counter_Of_Total_Channels", "12a"}, false},
        {{"3", "Counter_Of_Total_Channels", "0x0C"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rec.number);
        TempFolder here;
        WriteSettingsFile(ConsoleSettings::PathIn(here.Path()), {c.rec});
        ConsoleSettings s;
        s.Open(here.Path());
        SettingsFields fields;
        // Twelve quantities match what a lenient conversion would make of "12a" or "0x0C", so
        // accepting either would look like a normal stored count.
        PacchettoCons packet = PacketOf(12);
        try {
            if (c.inRead)
                s.ReadSettings(fields);
            else
                s.ApplyChannelSettings(packet);
            // Reached only if nothing was thrown; without it a call that accepts the text would
            // pass the test unnoticed.
            ADD_FAILURE() << "no conversion error";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), "'" + c.rec.number + "' is not a valid integer value");
        }
    }
}

// Lets a write reach only the first bytes of any file: for root, the one way to make a save
// fail in a folder it may write to.
class FileSizeLimit {
public:
    // Only the soft limit is lowered, because a process may raise that again up to the hard limit
    // without special rights. The limit covers the whole process, so the object should live no
    // longer than the write it is meant to stop.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // By default SIGXFSZ ends the process when a write passes the limit. Once it is ignored,
        // the write returns the error EFBIG, which the code under test can report.
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    }
    // Puts back both the limit and the signal handler, also when the guarded call leaves by an
    // exception.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    // A copy would restore the saved state a second time, possibly in the middle of another
    // object's limit.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

TEST_F(SettingsFile, AFailedSaveLeavesThePreviousFileWhole) {
    settings.Open(folder.Path());
    const std::string before = ReadWholeFile(Path());
    SettingsFields fields;
    fields.ConsoleDeviceFile = "CNS_A1B2C3D4$01.DCN";
    try {
        // The limit lives inside the try block, so it is lifted before the handler runs and before
        // the second write below, which has to succeed. The default file with its 259 records is
        // far longer than 1024 bytes.
        FileSizeLimit limit(1024);
        settings.WriteSettings(fields, nullptr);
        ADD_FAILURE() << "the save did not fail";
    } catch (const EAppCfg& e) {
        EXPECT_EQ(e.Message(), "Save " + Path());
        EXPECT_EQ(e.SystemError(), EFBIG); // the cause the window shows beside the text
    }
    EXPECT_EQ(ReadWholeFile(Path()), before);
    // The settings file has to be the only entry left: a partly written file beside it would show
    // up here.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{ConsoleSettings::kFileName});

    // The document still holds the change; the next save that works writes it.
    settings.WriteSettings(fields, nullptr);
    EXPECT_EQ(ReadRecords(Path())[0].name, "CNS_A1B2C3D4$01.DCN");
}

// No Open is called, so there is no document. Reading leaves the fields as they are and asks for
// the window to close, without also asking for the commands to be disabled.
TEST_F(SettingsFile, WithoutADocumentTheWindowIsToldToClose) {
    SettingsFields fields;
    fields.ConsoleDeviceFile = "kept.DCN";
    const ConsoleSettings::ReadResult read = settings.ReadSettings(fields);
    EXPECT_TRUE(read.closeWindow);
    EXPECT_FALSE(read.disableConsoleCommands);
    EXPECT_EQ(fields.ConsoleDeviceFile, "kept.DCN");

    PacchettoCons packet = PacketOf(2);
    packet.Hide(0);
    const ConsoleSettings::ChannelResult applied = settings.ApplyChannelSettings(packet);
    EXPECT_TRUE(applied.closeWindow);
    // The flags are set to shown even without a document, so the quantity hidden above comes back.
    EXPECT_EQ(ShownFlags(packet), (std::vector<int>{1, 1}));

    // Without a document a write throws nothing and creates no file.
    settings.WriteSettings(fields, &packet);
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

// The text is well-formed XML but no settings document. After the exception HasDocument is false,
// the same state as before any Open.
TEST_F(SettingsFile, AnUnreadableFileRaisesTheDocumentErrorAndLeavesNoDocument) {
    WriteWholeFile(Path(), "<?xml version=\"1.0\"?>\n<nothing/>\n");
    EXPECT_THROW(settings.Open(folder.Path()), EAppCfg);
    EXPECT_FALSE(settings.HasDocument());
}

} // namespace

// A port record the settings cannot mean is refused as it is read, saying what is wrong,
// before a name is carried into every message or a rate reaches the port.
TEST_F(SettingsFile, APortRecordThatCannotBeMeantIsRefusedWithTheReason) {
    // The long name is 10 << 20 = 10485760 letters plus the 5 of "/dev/", which gives the 10485765
    // in the message. The control character follows the 12 characters of "/dev/ttyUSB0", so it is
    // byte 13 counted from 1; the explicit length 13 makes it the last byte of the string.
    const struct {
        const char* what;
        std::string port;
        std::string rate;
        std::string refusal;
    } rows[] = {
        {"negative rate", "COM1", "-5",
         "record code 1: the baud rate -5 is not one a serial port can use"},
        {"zero rate", "COM1", "0",
         "record code 1: the baud rate 0 is not one a serial port can use"},
        {"rate of no standard", "COM1", "12345",
         "record code 1: the baud rate 12345 is not one a serial port can use"},
        {"name longer than a path", "/dev/" + std::string(10 << 20, 'x'), "38400",
         "record code 1: the port name is 10485765 bytes long; at most 4095"},
        {"control character in the name", std::string("/dev/ttyUSB0\x01", 13), "38400",
         "record code 1: the port name holds a control character at byte 13"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        OpenWith({{"1", row.port, row.rate}});
        SettingsFields fields;
        try {
            settings.ReadSettings(fields);
            ADD_FAILURE() << "read";
        } catch (const Exception& error) {
            EXPECT_EQ(std::string(error.what()), row.refusal);
        }
        // Both fields still hold their initial values, so a refused record is not taken in part:
        // the rows with a bad name carry the usable rate 38400, yet the rate stays 9600.
        EXPECT_EQ(fields.SerialSettings.portName, "COM1");
        EXPECT_EQ(fields.SerialSettings.baudRate, 9600);
    }
    // The longest name and a rate beyond the dialog's list are taken as they stand.
    const std::string longest = "/dev/" + std::string(4090, 'x');
    // The name is 5 + 4090 = 4095 bytes long, exactly the most that is allowed, while the rate
    // lies above the 38400 of the default file.
    OpenWith({{"1", longest, "230400"}});
    SettingsFields fields;
    settings.ReadSettings(fields);
    EXPECT_EQ(fields.SerialSettings.portName, longest);
    EXPECT_EQ(fields.SerialSettings.baudRate, 230400);
}

// The settings are the user's alone, written new or over a file that others could read.
TEST_F(SettingsFile, IsWrittenForTheUserAlone) {
    // The mask 07777 drops the file type bits and leaves the permissions. The check inside is an
    // EXPECT because GoogleTest's ASSERT macros need a function that returns void.
    const auto mode = [&] {
        struct stat status {};
        EXPECT_EQ(::stat(Path().c_str(), &status), 0);
        return status.st_mode & 07777;
    };
    // With a mask of 0 the process takes no permission bits away, so 0600 can only come from the
    // mode the save asks for. A mask such as 077 would give the same result for a file created
    // with 0666.
    const mode_t mask = ::umask(0);
    settings.Open(folder.Path());
    ::umask(mask);
    EXPECT_EQ(mode(), 0600u);
    // Opening the file to others first shows that a later save does not carry over the mode of the
    // file it replaces.
    ASSERT_EQ(::chmod(Path().c_str(), 0644), 0);
    SettingsFields fields;
    settings.ReadSettings(fields);
    settings.WriteSettings(fields, nullptr);
    EXPECT_EQ(mode(), 0600u);
}
