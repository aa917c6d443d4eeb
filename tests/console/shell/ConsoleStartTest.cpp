// The console's start without a window: the identification against the stand-in ECU on a
// pseudo-terminal, the choice of the device file among real files, and the serial record.
#include "console/shell/ConsoleStart.h"
#include "console/calibration/DeviceFileNames.h"
#include "console/config/Appcfg.h"
#include "console/link/ComPort.h"
#include "console/live/ConsoleDevice.h"
#include "console/messages/MessageList.h"
#include "console/messages/MessageNumbers.h"
#include "console/shell/DeviceFileQuestion.h"
#include "console/shell/LoadMessages.h"
#include "console/shell/SettingsFields.h"
#include "platform/files/Files.h"
#include "tests/support/ShorterTimeouts.h"
#include "tests/support/TempFolder.h"
#include "tools/ecusim/ConsoleSim.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace console;
using namespace ecusim;
using namespace platform;

namespace {

const std::string kSample = std::string(DRAVINA_DATA_DIR) + "/CNS_DEMO0001$01.DCN";

MessageList English() {
    MessageList list;
    LoadConsoleMessages(std::string(DRAVINA_DATA_DIR) + "/English.dvl", list);
    return list;
}

// Asks nobody, and remembers for which codes it was asked.
class RecordingQuestion : public DeviceFileQuestion {
public:
    explicit RecordingQuestion(std::optional<std::string> answer = std::nullopt)
        : answer_(std::move(answer)) {}
    std::optional<std::string> AskForDeviceFile(const std::string& consoleCode) override {
        asked.push_back(consoleCode);
        return answer_;
    }
    std::vector<std::string> asked;

private:
    std::optional<std::string> answer_;
};

// ---- identification ---------------------------------------------------------------------------

struct IdentifyRow {
    const char* name;
    std::string noAnswer; // command letters left unanswered
    bool portHeld;
    std::optional<int> message;
    // The codes read before the failure, or all three.
    std::string calibrationCode, consoleCode, codeV;
};

std::ostream& operator<<(std::ostream& out, const IdentifyRow& row) {
    return out << row.name;
}

class ConsoleStartIdentify : public ::testing::TestWithParam<IdentifyRow> {
protected:
    // A failing step waits out the link's time-outs five times over.
    ShorterTimeouts shorter;
};

// Each row is a case of its own: a query left unanswered costs its five tries.
TEST_P(ConsoleStartIdentify, ReadsTheThreeCodesOrSaysWhichStepFailed) {
    const IdentifyRow& row = GetParam();
    const MessageList english = English();
    ConsoleOptions options;
    options.consoleCode = "DEMO0001";
    options.faults.noAnswer = row.noAnswer;
    ConsoleSim sim(options);
    sim.Start();
    SettingsFields fields;
    fields.SerialSettings.portName = sim.SlavePath();
    ConsoleStart start(fields, english, ConsoleStart::InUse::Loaded);
    std::optional<ComPort> holder;
    if (row.portHeld)
        holder.emplace(fields.SerialSettings);

    const ConsoleStart::Identification read = start.IdentifyEcu();

    EXPECT_EQ(read.ecu.calibrationCode, row.calibrationCode);
    EXPECT_EQ(read.ecu.consoleCode, row.consoleCode);
    EXPECT_EQ(read.ecu.codeV, row.codeV);
    ASSERT_EQ(read.failure.has_value(), row.message.has_value());
    if (row.message) {
        EXPECT_EQ(read.failure->Message(), *row.message);
        // A held port names the device and the cause on the line below.
        const std::string detail =
            row.portHeld ? "\n" + sim.SlavePath() + ": " + english[Msg::PortBusy] : "";
        EXPECT_EQ(read.failure->Detail(), detail);
        EXPECT_EQ(read.failure->TextIn(english), english[*row.message] + detail);
    }
    // The query after a failed one is never sent, and the port is free again.
    EXPECT_EQ(sim.Ecu().FrameCount('V') > 0,
              row.noAnswer.empty() ? !row.portHeld : row.noAnswer == "V");
    holder.reset();
    EXPECT_EQ(ComPort(fields.SerialSettings).Status(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ConsoleStartIdentify,
    ::testing::Values(
        IdentifyRow{"allThreeCodes", "", false, std::nullopt, "CAL00001", "DEMO0001", "VER00001"},
        IdentifyRow{"portHeldElsewhere", "", true, Msg::CannotOpenSerialPort, "", "", ""},
        IdentifyRow{"noPresence", "?", false, Msg::EcuAnswersWrongly, "", "", ""},
        IdentifyRow{"noCalibrationCode", "D", false, Msg::EcuNotIdentified, "", "", ""},
        IdentifyRow{"noConsoleCode", "Q", false, Msg::EcuNotIdentified, "CAL00001", "", ""},
        IdentifyRow{"noThirdCode", "V", false, Msg::EcuNotIdentified, "CAL00001", "DEMO0001", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the device file for the ECU --------------------------------------------------------------

struct ConnectRow {
    const char* name;
    ConsoleStart::InUse inUse;
    // Device files in the folder, copies of the sample.
    std::vector<std::string> files;
    // The device file in use, in the folder unless it starts with '/'.
    std::string fileInUse;
    std::string consoleCode;
    std::string lastCalibration;
    std::string calibrationFolder;
    // What the question answers, in the folder's "picked" subfolder.
    std::optional<std::string> answer;

    ConsoleStart::Outcome::Result result;
    // The file to work with (in the folder, or picked/), and whether it is to be loaded.
    std::string deviceFile;
    bool load;
    bool asked;
    std::string calibrationFile;
    std::string calibrationPath;
};

std::ostream& operator<<(std::ostream& out, const ConnectRow& row) {
    return out << row.name;
}

using Result = ConsoleStart::Outcome::Result;
constexpr auto kLoaded = ConsoleStart::InUse::Loaded;
constexpr auto kNamed = ConsoleStart::InUse::Named;
const std::string kDemo = "CNS_DEMO0001$01.DCN";
const std::string kGen = "GEN_CAL00001$01.DGN";

class ConsoleStartConnect : public ::testing::TestWithParam<ConnectRow> {
protected:
    void SetUp() override {
        previous_ = CurrentFolder();
        ASSERT_TRUE(SetCurrentFolder(folder_.Path()));
    }
    void TearDown() override { SetCurrentFolder(previous_); }

    TempFolder folder_;

private:
    std::string previous_;
};

TEST_P(ConsoleStartConnect, FindsAsksOrKeepsTheDeviceFileAndNamesTheDescriptor) {
    const ConnectRow& row = GetParam();
    std::filesystem::create_directory(folder_ / "picked");
    for (const std::string& file : row.files)
        std::filesystem::copy_file(kSample, folder_ / file);
    const auto place = [&](const std::string& name) {
        return name.empty() || name[0] == '/' ? name : folder_ / name;
    };
    SettingsFields fields;
    fields.ConsoleDeviceFile = place(row.fileInUse);
    fields.CalibrationFolder = row.calibrationFolder;
    const MessageList messages;
    ConsoleStart start(fields, messages, row.inUse);
    EcuIdentity ecu;
    ecu.calibrationCode = "CAL00001";
    ecu.consoleCode = row.consoleCode;
    RecordingQuestion question(row.answer ? std::optional(folder_ / ("picked/" + *row.answer))
                                          : std::nullopt);

    const ConsoleStart::Outcome outcome = start.ConnectEcu(ecu, row.lastCalibration, question);

    EXPECT_EQ(outcome.result, row.result);
    const std::string expected = row.deviceFile.empty() ? "" : folder_ / row.deviceFile;
    EXPECT_EQ(outcome.deviceFile, expected);
    EXPECT_EQ(outcome.load, row.load);
    EXPECT_EQ(outcome.calibrationFile, row.calibrationFile);
    EXPECT_EQ(outcome.calibrationPath, row.calibrationPath);
    EXPECT_EQ(outcome.calibrationStays(), row.result != Result::Ready);
    EXPECT_EQ(question.asked,
              row.asked ? std::vector<std::string>{row.consoleCode} : std::vector<std::string>{});
    // A picked file becomes the file in use; nothing else changes it.
    EXPECT_EQ(fields.ConsoleDeviceFile,
              row.asked && row.answer ? folder_ / ("picked/" + *row.answer) : place(row.fileInUse));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Rows, ConsoleStartConnect,
    ::testing::Values(
        ConnectRow{"inUseIsTheEcus", kLoaded, {kDemo}, kDemo, "DEMO0001", "", "", {},
                   Result::Ready, kDemo, false, false, kGen, kGen},
        ConnectRow{"descriptorInItsFolder", kLoaded, {kDemo}, kDemo, "DEMO0001", "", "/cal", {},
                   Result::Ready, kDemo, false, false, kGen, "/cal/" + kGen},
        ConnectRow{"sameEcuAsTheLastStart", kLoaded, {kDemo}, kDemo, "DEMO0001", kGen, "", {},
                   Result::Unchanged, "", false, false, kGen, ""},
        ConnectRow{"lastStartNamedNoDescriptor", kLoaded, {kDemo}, kDemo, "DEMO0001",
                   "NO_DEVICE", "", {}, Result::Ready, kDemo, false, false, kGen, kGen},
        ConnectRow{"anotherEcuAsTheLastStart", kLoaded, {kDemo, "CNS_ABCD1234$01.DCN"}, kDemo,
                   "ABCD1234", kGen, "", {}, Result::Ready, "CNS_ABCD1234$01.DCN", true, false,
                   kGen, kGen},
        ConnectRow{"anotherCodeFoundIgnoringCase", kLoaded, {kDemo, "cns_abcd1234$01.dcn"},
                   kDemo, "ABCD1234", "", "", {}, Result::Ready, "cns_abcd1234$01.dcn", true,
                   false, kGen, kGen},
        ConnectRow{"anotherCodePicked", kLoaded, {kDemo}, kDemo, "ABCD1234", "", "",
                   "CNS_OTHER$01.DCN", Result::Ready, "picked/CNS_OTHER$01.DCN", true, true,
                   kGen, kGen},
        ConnectRow{"anotherCodeNotPicked", kLoaded, {kDemo}, kDemo, "ABCD1234", "", "", {},
                   Result::NoDeviceFile, "", false, true, kGen, kGen},
        // The file has gone since: it still stands for its code.
        ConnectRow{"loadedFileGone", kLoaded, {}, "CNS_DEMO0001$02.DCN", "DEMO0001", "", "", {},
                   Result::Ready, "CNS_DEMO0001$02.DCN", false, false, "GEN_CAL00001$02.DGN",
                   "GEN_CAL00001$02.DGN"},
        // A named file that has gone is looked for, with its suffix.
        ConnectRow{"namedFileGone", kNamed, {"CNS_DEMO0001$02.dcn"}, "/gone/CNS_DEMO0001$02.DCN",
                   "DEMO0001", "", "", {}, Result::Ready, "CNS_DEMO0001$02.dcn", true, false,
                   "GEN_CAL00001$02.DGN", "GEN_CAL00001$02.DGN"},
        ConnectRow{"namedFileWithoutCode", kNamed, {kDemo, "CNS_$01.DCN"}, "CNS_$01.DCN",
                   "DEMO0001", "", "", {}, Result::Ready, kDemo, true, false, kGen, kGen},
        // With no file in use, whose suffix would be kept, the first of the code by name.
        ConnectRow{"noFileNamed", kNamed, {"CNS_DEMO0001$02.DCN", kDemo}, "", "DEMO0001", "", "",
                   {}, Result::Ready, kDemo, true, false, "GEN_CAL00001$.DGN",
                   "GEN_CAL00001$.DGN"},
        ConnectRow{"noFileOfTheCode", kNamed, {kDemo}, kDemo, "ABCD1234", "", "", {},
                   Result::NoDeviceFile, "", false, true, kGen, kGen},
        // Three characters before the extension give the descriptor two.
        ConnectRow{"longerSuffix", kLoaded, {"CNS_DEMO0001$ABC.DCN"}, "CNS_DEMO0001$ABC.DCN",
                   "DEMO0001", "", "", {}, Result::Ready, "CNS_DEMO0001$ABC.DCN", false, false,
                   "GEN_CAL00001$AB.DGN", "GEN_CAL00001$AB.DGN"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(ConsoleStartConnectName, ALoadedFileWhoseNameHoldsNoCodeIsBadDbIdBeforeAnythingChanges) {
    for (const char* name : {"CNS_$01.DCN", "CNS_ABCDEFGHI$01.DCN", "CNS_DEMO0001$01.TXT"}) {
        SCOPED_TRACE(name);
        SettingsFields fields;
        fields.ConsoleDeviceFile = name;
        const MessageList messages;
        ConsoleStart start(fields, messages, kLoaded);
        EcuIdentity ecu;
        ecu.calibrationCode = "CAL00001";
        ecu.consoleCode = "DEMO0001";
        RecordingQuestion question("/x/CNS_DEMO0001$01.DCN");
        try {
            start.ConnectEcu(ecu, "", question);
            ADD_FAILURE() << "no error";
        } catch (const EZirIzi& error) {
            EXPECT_STREQ(error.what(), "Bad DB Id");
        }
        EXPECT_TRUE(question.asked.empty());
        EXPECT_EQ(fields.ConsoleDeviceFile, name);
    }
}

// ---- the serial record ------------------------------------------------------------------------

// The sample device with its serial row (code 8) naming COM2 at 57600 baud, 7 bits, even
// parity, 2 stop bits and blocks of 20 bytes.
std::string DeviceWithSerialRow(const TempFolder& folder) {
    AppCfg doc;
    doc.Load(kSample);
    const std::string table = doc.TableName(0);
    for (unsigned r = 0; r < doc.RecordCount(table); ++r) {
        if (doc.GetField(table, "CODICE_OGGETTO", r) != "8")
            continue;
        for (const auto& [field, value] :
             std::vector<std::pair<const char*, const char*>>{{"NOME_OGGETTO", "COM2"},
                                                              {"NUMERO_POSIZIONE", "57600"},
                                                              {"NUMERO_GRUPPO", "7"},
                                                              {"TASTO_DECR", "1"},
                                                              {"TASTO_INCR", "2"},
                                                              {"TIPO_OGGETTO", "20"}})
            doc.SetField(table, field, value, r);
    }
    const std::string path = folder / "CNS_DEMO0001$05.DCN";
    doc.Save(path, "DISPOSITIVO_CONSOLE", true);
    return path;
}

struct SerialRow {
    const char* port;
    int baudRate;
    bool applies;
};

TEST(ConsoleStartSerialRecord, TakesTheDeviceRowOnlyWithoutAPortAndBelow4800) {
    TempFolder folder;
    const std::string device = DeviceWithSerialRow(folder);
    const SerialRow rows[] = {
        {"", 2400, true},  {"", 4799, true},      {"", 4800, false},
        {"", 9600, false}, {"COM3", 2400, false}, {"COM3", 9600, false},
    };
    for (const bool use : {false, true}) {
        for (const SerialRow& row : rows) {
            SCOPED_TRACE(std::string(use ? "Use " : "read ") + "'" + row.port + "' " +
                         std::to_string(row.baudRate));
            SettingsFields fields;
            fields.SerialSettings.portName = row.port;
            fields.SerialSettings.baudRate = row.baudRate;
            const MessageList messages;
            ConsoleStart start(fields, messages, kNamed);
            if (use) {
                const std::unique_ptr<ConsoleDevice> loaded = start.Use(device);
                ASSERT_NE(loaded, nullptr);
                EXPECT_NO_THROW(loaded->CheckLoaded());
                EXPECT_EQ(fields.ConsoleDeviceFile, device);
            } else {
                start.ReadSerialSettingsFromDevice(*ConsoleStart::Load(device));
            }
            const SerialSettings& serial = fields.SerialSettings;
            const SerialSettings untouched;
            EXPECT_EQ(serial.portName, row.applies ? "COM2" : row.port);
            EXPECT_EQ(serial.baudRate, row.applies ? 57600 : row.baudRate);
            EXPECT_EQ(serial.byteSize, row.applies ? 7 : untouched.byteSize);
            EXPECT_EQ(serial.parity, row.applies ? 1 : untouched.parity);
            EXPECT_EQ(serial.stopBits, row.applies ? 2 : untouched.stopBits);
            EXPECT_EQ(serial.blockSize, row.applies ? 20 : untouched.blockSize);
        }
    }
}

} // namespace
