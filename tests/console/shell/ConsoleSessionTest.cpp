// The main window's state and its work without a window: the settings file in a temporary start
// folder, the message files and the console device file as real files, the start against the
// stand-in ECU on a pseudo-terminal.
#include "console/shell/ConsoleSession.h"

#include "console/config/Appcfg.h"
#include "console/live/ConsoleDevice.h"
#include "console/live/PacchettoCons.h"
#include "console/messages/AddedMessages.h"
#include "console/messages/MessageNumbers.h"
#include "console/shell/DeviceFileQuestion.h"
#include "console/shell/LoadMessages.h"
#include "console/shell/MessageFileQuestion.h"
#include "platform/files/Files.h"
#include "tests/console/shell/SavedSettings.h"
#include "tests/support/TempFolder.h"
#include "tools/ecusim/ConsoleSim.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace console;
using namespace ecusim;
using namespace platform;

namespace {

const std::string kData = DRAVINA_DATA_DIR;
const std::string kDemo = "CNS_DEMO0001$01.DCN";

MessageList Texts(const std::string& file) {
    MessageList list;
    LoadConsoleMessages(file, list);
    return list;
}

// Answers from a queue and writes down what it was told, in order.
class ScriptedMessageQuestion : public MessageFileQuestion {
public:
    void MessageFileMissing() override { told.push_back("missing"); }
    std::optional<std::string> AskForMessageFile() override {
        told.push_back("ask");
        if (answers.empty())
            return std::nullopt;
        std::optional<std::string> answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void MessageFileChosen() override { told.push_back("chosen"); }

    std::deque<std::optional<std::string>> answers;
    std::vector<std::string> told;
};

// A start folder with the shipped message files and the sample device, entered for the test.
class ConsoleSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = CurrentFolder();
        for (const char* file : {"English.dvl", "Italiano.dvl", "CNS_DEMO0001$01.DCN"})
            std::filesystem::copy_file(kData + "/" + file, start / file);
        ASSERT_TRUE(SetCurrentFolder(start.Path()));
    }
    void TearDown() override { SetCurrentFolder(previous_); }

    // FILE_NAME or NUMERO_POS of the first settings record with `code`, as saved.
    std::string Saved(const std::string& code, const std::string& field) const {
        return SavedSetting(start.Path(), code, field);
    }

    // A session on the start folder with the English messages loaded.
    void OpenSession() {
        session.Open(start.Path());
        session.ReadSettings();
        session.Fields().MessagesFile = start / "English.dvl";
        ScriptedMessageQuestion nobody;
        session.LoadMessages(nobody);
        ASSERT_TRUE(nobody.told.empty());
    }

    TempFolder start;
    ConsoleSession session;
    const MessageList english = Texts(kData + "/English.dvl");

private:
    std::string previous_;
};

// ---- the settings file ------------------------------------------------------------------------

TEST_F(ConsoleSessionTest, TheCreateStepPutsBackTheDefaultLineAndSwitchesCalibrationOff) {
    OpenSession();
    session.LoadDevice(start / kDemo);
    ASSERT_TRUE(session.BuildPacket());
    session.Fields().SerialSettings.portName = "COM3";
    session.Fields().SerialSettings.baudRate = 2400;
    session.Calibration().SetEnabled(true);

    session.Reset();

    const SerialSettings defaults;
    EXPECT_EQ(session.Fields().SerialSettings.portName, defaults.portName);
    EXPECT_EQ(session.Fields().SerialSettings.baudRate, defaults.baudRate);
    EXPECT_EQ(session.ConsolePacket(), nullptr);
    EXPECT_FALSE(session.Calibration().Enabled());
    // What the settings file holds comes back with the show step.
    const ConsoleSettings::ReadResult read = session.ReadSettings();
    EXPECT_FALSE(read.closeWindow);
    EXPECT_TRUE(read.disableConsoleCommands);
    EXPECT_EQ(session.Fields().SerialSettings.portName, "COM1");
    EXPECT_EQ(session.Fields().SerialSettings.baudRate, 38400);
}

enum class Write { Plain, OrWarning, AtExit };

struct WriteRow {
    const char* name;
    Write write;
    bool refused;
    // The added message below the failure; none: nothing is told.
    std::optional<int> told;
};

TEST_F(ConsoleSessionTest, AWriteSavesTheFieldsOrTellsWhatTheRefusalCosts) {
    const WriteRow rows[] = {
        {"plain", Write::Plain, false, std::nullopt},
        {"or warning", Write::OrWarning, false, std::nullopt},
        {"at exit", Write::AtExit, false, std::nullopt},
        {"plain, refused", Write::Plain, true, std::nullopt},
        {"or warning, refused", Write::OrWarning, true, AddedMessage::SettingsKeptInMemory},
        {"at exit, refused", Write::AtExit, true, AddedMessage::ExitWithoutSaving},
    };
    OpenSession();
    const std::string path = start / "C_Cns.cfg";
    int n = 0;
    for (const WriteRow& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string port = "COM" + std::to_string(++n % 4 + 1);
        session.Fields().SerialSettings.portName = port;
        if (row.refused) {
            // A folder in the settings file's place: no save can replace it, not even root's.
            std::filesystem::remove(path);
            std::filesystem::create_directory(path);
            WriteWholeFile(path + "/kept", "kept");
        }
        std::optional<std::string> failure;
        std::optional<SettingsWarning> warning;
        switch (row.write) {
        case Write::Plain:
            failure = session.WriteSettings();
            break;
        case Write::OrWarning:
            warning = session.WriteSettingsOrWarning();
            break;
        case Write::AtExit:
            warning = session.WriteSettingsAtExit();
            break;
        }
        const std::string cause = "Save " + path + ": " + std::strerror(EISDIR);
        if (!row.refused) {
            EXPECT_EQ(failure, std::nullopt);
            EXPECT_EQ(warning, std::nullopt);
            EXPECT_EQ(Saved("1", "FILE_NAME"), port);
            continue;
        }
        EXPECT_EQ(ReadWholeFile(path + "/kept"), "kept");
        if (row.write == Write::Plain) {
            EXPECT_EQ(failure, cause);
        } else {
            EXPECT_EQ(warning, (SettingsWarning{cause + "\n" + english[*row.told],
                                                english[AddedMessage::SettingsCaption]}));
        }
        // The settings are still in memory: they reach the file once it can be written.
        std::filesystem::remove_all(path);
        EXPECT_EQ(session.WriteSettings(), std::nullopt);
        EXPECT_EQ(Saved("1", "FILE_NAME"), port);
    }
}

// ---- the message file -------------------------------------------------------------------------

struct LoadRow {
    const char* name;
    // The message file of the settings, in the start folder.
    std::string file;
    std::deque<std::optional<std::string>> answers;
    std::vector<std::string> told;
    std::string loaded;
};

TEST_F(ConsoleSessionTest, AMissingMessageFileIsAskedForUntilOneIsPicked) {
    const LoadRow rows[] = {
        {"there", "Italiano.dvl", {}, {}, "Italiano.dvl"},
        {"missing, picked at once",
         "Gone.dvl",
         {"English.dvl"},
         {"missing", "ask", "chosen"},
         "English.dvl"},
        {"missing, cancelled twice",
         "Gone.dvl",
         {std::nullopt, std::nullopt, "Italiano.dvl"},
         {"missing", "ask", "ask", "ask", "chosen"},
         "Italiano.dvl"},
        // The picked file is missing too: the question starts again for it.
        {"the picked one missing too",
         "Gone.dvl",
         {"AlsoGone.dvl", "English.dvl"},
         {"missing", "ask", "missing", "ask", "chosen", "chosen"},
         "English.dvl"},
    };
    session.Open(start.Path());
    for (const LoadRow& row : rows) {
        SCOPED_TRACE(row.name);
        session.Fields().MessagesFile = row.file;
        ScriptedMessageQuestion question;
        question.answers = row.answers;

        session.LoadMessages(question);

        EXPECT_EQ(question.told, row.told);
        EXPECT_EQ(session.Fields().MessagesFile, row.loaded);
        const MessageList expected = Texts(start / row.loaded);
        ASSERT_EQ(session.Messages().Count(), expected.Count());
        EXPECT_EQ(session.Messages()[Msg::Start], expected[Msg::Start]);
    }
}

TEST_F(ConsoleSessionTest, TheLanguageSwitchLoadsThePickedFileOrChangesNothing) {
    OpenSession();
    const MessageList italiano = Texts(start / "Italiano.dvl");
    ASSERT_NE(english[Msg::Start], italiano[Msg::Start]);
    ScriptedMessageQuestion question;
    question.answers = {std::nullopt, start / "Italiano.dvl"};

    EXPECT_FALSE(session.SwitchLanguage(question));
    EXPECT_EQ(session.Fields().MessagesFile, start / "English.dvl");
    EXPECT_EQ(session.Messages()[Msg::Start], english[Msg::Start]);

    EXPECT_TRUE(session.SwitchLanguage(question));
    EXPECT_EQ(session.Fields().MessagesFile, start / "Italiano.dvl");
    EXPECT_EQ(session.Messages()[Msg::Start], italiano[Msg::Start]);
    EXPECT_EQ(question.told, (std::vector<std::string>{"ask", "ask"}));

    // A file that cannot be parsed leaves no language at all, and is the message file now.
    std::string broken = ReadWholeFile(start / "English.dvl");
    broken.replace(broken.find("<!DOCTYPE"), 9, "<!DOCTYPX");
    WriteWholeFile(start / "Broken.dvl", broken);
    question.answers = {start / "Broken.dvl"};
    EXPECT_THROW(session.SwitchLanguage(question), EAppCfg);
    EXPECT_EQ(session.Messages().Count(), 0);
    EXPECT_EQ(session.Fields().MessagesFile, start / "Broken.dvl");
}

// ---- the console device file ------------------------------------------------------------------

TEST_F(ConsoleSessionTest, ADeviceFileIsLoadedBuiltAndShownAsTheSettingsSay) {
    OpenSession();
    session.Fields().SerialSettings.portName = "";
    session.Fields().SerialSettings.baudRate = 2400;
    const std::string device = start / kDemo;

    session.LoadDevice(device);
    ASSERT_TRUE(session.BuildPacket());
    // The default file's count (254) is not this device's: every quantity is shown.
    EXPECT_FALSE(session.ApplyChannelSettings());
    PacchettoCons* packet = session.ConsolePacket();
    ASSERT_NE(packet, nullptr);
    for (int i = 0; i < packet->QuantityCount(); ++i)
        EXPECT_EQ(packet->IsShown(i), 1) << i;
    EXPECT_EQ(session.Fields().ConsoleDeviceFile, device);
    ASSERT_NE(session.Device(), nullptr);
    // No port and a slow rate in the settings: the device file's serial row gives the line.
    session.ReadSerialSettingsFromDevice();
    EXPECT_EQ(session.Fields().SerialSettings.portName, "COM1");
    EXPECT_EQ(session.Fields().SerialSettings.baudRate, 19200);

    // The flags a write keeps come back for the same device.
    packet->Hide(0);
    ASSERT_EQ(session.WriteSettings(), std::nullopt);
    EXPECT_EQ(Saved("3", "NUMERO_POS"), std::to_string(packet->QuantityCount()));
    session.LoadDevice(device);
    ASSERT_TRUE(session.BuildPacket());
    ASSERT_NE(session.ConsolePacket(), nullptr);
    EXPECT_FALSE(session.ApplyChannelSettings());
    EXPECT_EQ(session.ConsolePacket()->IsShown(0), 0);
    EXPECT_EQ(session.ConsolePacket()->IsShown(1), 1);
}

TEST_F(ConsoleSessionTest, ADeviceFileThatFailsLeavesWhatTheWindowMustNotUse) {
    OpenSession();
    const std::string good = start / kDemo;
    session.LoadDevice(good);
    ASSERT_TRUE(session.BuildPacket());

    // A document error: the device is replaced, the file in use and the packet stay.
    const std::string broken = start / "CNS_DEMO0001$07.DCN";
    std::string text = ReadWholeFile(good);
    text.replace(text.find("<!DOCTYPE"), 9, "<!DOCTYPX");
    WriteWholeFile(broken, text);
    const ConsoleDevice* before = session.Device();
    EXPECT_THROW(session.LoadDevice(broken), EAppCfg);
    EXPECT_NE(session.Device(), before);
    EXPECT_EQ(session.Fields().ConsoleDeviceFile, good);
    EXPECT_NE(session.ConsolePacket(), nullptr);

    // One constant row too many yields no packet: none is left.
    AppCfg doc;
    doc.Load(good);
    const std::string table = doc.TableName(0);
    const unsigned r = doc.RecordCount(table);
    doc.AddRecord(table);
    doc.SetField(table, "CODICE_OGGETTO", "1", r);
    const std::string unusable = start / "CNS_DEMO0001$09.DCN";
    doc.Save(unusable, "DISPOSITIVO_CONSOLE", true);
    session.LoadDevice(unusable);
    EXPECT_FALSE(session.BuildPacket());
    EXPECT_EQ(session.ConsolePacket(), nullptr);
    EXPECT_EQ(session.Fields().ConsoleDeviceFile, unusable);
}

// ---- the console start ------------------------------------------------------------------------

TEST_F(ConsoleSessionTest, TheStartRemembersTheDescriptorOfEachEcuForTheNext) {
    OpenSession();
    session.LoadDevice(start / kDemo);
    ASSERT_TRUE(session.BuildPacket());
    ConsoleOptions options;
    options.consoleCode = "DEMO0001";
    options.codesGiven = true;
    ConsoleSim sim(options);
    sim.Start();
    session.Fields().SerialSettings.portName = sim.SlavePath();
    NoDeviceFileQuestion nobody;
    using Result = ConsoleStart::Outcome::Result;
    EXPECT_EQ(session.CalibrationFile(), "");

    ConsoleStart::Identification identification = session.IdentifyEcu();
    ASSERT_FALSE(identification.failure);
    ConsoleStart::Outcome outcome = session.ConnectEcu(identification.ecu, nobody);
    EXPECT_EQ(outcome.result, Result::Ready);
    EXPECT_FALSE(outcome.load);
    EXPECT_EQ(session.CalibrationFile(), "GEN_CAL00001$01.DGN");

    // The same ECU again: nothing to do.
    outcome = session.ConnectEcu(session.IdentifyEcu().ecu, nobody);
    EXPECT_EQ(outcome.result, Result::Unchanged);
    EXPECT_EQ(session.CalibrationFile(), "GEN_CAL00001$01.DGN");

    // An ECU of another calibration and console code, whose device file is nowhere: its
    // descriptor is the one named, though the console does not start.
    EcuIdentity other = identification.ecu;
    other.calibrationCode = "CAL00002";
    other.consoleCode = "ABCD1234";
    outcome = session.ConnectEcu(other, nobody);
    EXPECT_EQ(outcome.result, Result::NoDeviceFile);
    EXPECT_EQ(session.CalibrationFile(), "GEN_CAL00002$01.DGN");
}

TEST(ConsoleStartIdentification, AFailedIdentificationNamesItsBoxCaption) {
    const std::pair<int, int> rows[] = {
        {Msg::CannotOpenSerialPort, Msg::SerialPort},
        {Msg::EcuAnswersWrongly, Msg::SerialPort},
        {Msg::EcuNotIdentified, Msg::EcuIdentification},
    };
    for (const auto& [text, caption] : rows) {
        SCOPED_TRACE(text);
        ConsoleStart::Identification identification;
        identification.failure = MessageFailure(text, "\ndetail");
        EXPECT_EQ(identification.FailureCaption(), caption);
    }
}

} // namespace
