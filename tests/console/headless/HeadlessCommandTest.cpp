/*
 * Runs the dravina program against a simulated ECU on a pseudo-terminal and checks its exit
 * status, its text and JSON output, its trace files and what the ECU's memory holds afterwards. A
 * Station gives a test its own start folder, simulator and device path; its Dravina method runs
 * the program there and returns a ProgramRun, which Has and Json then examine. Files that a run
 * reads must be in the folder before that call. Because a Station has a folder and terminal of its
 * own, the two table tests run their cases on parallel threads, then check the results one by one
 * on the test's own thread.
 */
#include "console/headless/CommandOutput.h"
#include "console/messages/MessageList.h"
#include "console/messages/MessageNumbers.h"
#include "console/shell/ConsoleSettings.h"
#include "console/shell/LoadMessages.h"
#include "platform/serial/SerialPort.h"
#include "platform/serial/TimeScale.h"
#include "tests/support/OptionsCase.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ShortMessageFile.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TraceLines.h"
#include "tools/ecusim/ConsoleSim.h"
#include "tools/ecusim/DeviceStreamLayout.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

using namespace console;
using namespace ecusim;

namespace {

// The sample device file carries the console code DEMO0001 in its name. Station gives the
// simulated ECU that same code, so a plain run finds this file for the ECU; tests of a mismatch
// change the ECU's code and leave the file alone.
const std::string kDevice = "CNS_DEMO0001$01.DCN";

// A start folder with the English messages and the sample device, and the stand-in ECU on a
// pseudo-terminal of its own.
class Station {
public:
    // Served leaves the simulator's terminal free for the program. Missing names a path in the
    // start folder where no file exists. Held has the test process open the terminal first, so
    // that the program meets a port already in use.
    enum class Line { Served, Missing, Held };

    // The order of the steps matters: the device file is copied before its layout is read, setUp
    // changes the options before the simulator is built from them, and the terminal's path is
    // asked for after Start.
    explicit Station(const std::function<void(ConsoleOptions&)>& setUp = {},
                     Line line = Line::Served)
        : line_(line) {
        for (const char* file : {"English.dvl", kDevice.c_str()})
            std::filesystem::copy_file(std::string(DRAVINA_DATA_DIR) + "/" + file, folder / file);
        ConsoleOptions options;
        options.consoleCode = "DEMO0001";
        options.codesGiven = true;
        // An empty setUp is the normal case, so it is tested first: calling an empty std::function
        // would throw std::bad_function_call. It runs after the defaults are set and can therefore
        // replace them, as the OTHER001 rows do with the console code.
        if (setUp)
            setUp(options);
        sim = std::make_unique<ConsoleSim>(options, DeviceStreamLayout::Read(folder / kDevice));
        sim->Start();
        device = sim->SlavePath();
        // The simulator still runs here; the program is merely pointed at a path that does not
        // exist. Tests can therefore use sim in the same way whatever the line's state.
        if (line == Line::Missing)
            device = folder / "ttyUSB7";
        if (line == Line::Held)
            holder.Open(device);
    }

    // dravina with `args` and the port, with no display of any kind to fall back on.
    ProgramRun Dravina(std::vector<std::string> args, RunSetting setting = {}) const {
        // The arguments are taken by value, so the program's path can be put first and the port
        // last without touching the caller's list. The port is always mapped as COM1, so a test
        // that needs another port name has to call RunProgram itself.
        args.insert(args.begin(), DRAVINA_PATH);
        args.push_back("--port");
        args.push_back("COM1=" + device);
        // The folder and the list of unset variables replace whatever the caller put in the
        // setting. Variables to set are appended instead, so a caller's time scale survives.
        setting.folder = folder.Path();
        setting.unset = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
        // Qt names every plugin it loads: a window system's would show.
        setting.set.emplace_back("QT_DEBUG_PLUGINS", "1");
        return RunProgram(args, setting);
    }

    // Members are destroyed in reverse order: the holder first, then the simulator, and the folder
    // last, so the folder outlives everything that was built from its files.
    TempFolder folder;
    std::unique_ptr<ConsoleSim> sim;
    std::string device;
    platform::SerialPort holder;

private:
    Line line_;
};

// A parse failure is recorded without ending the test, since a function that returns a value
// cannot use ASSERT. The caller then gets an empty object, whose lookups give undefined values, so
// later checks fail without crashing.
QJsonObject Json(const std::string& text) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray(text.data(), static_cast<qsizetype>(text.size())), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << " in\n"
                                                     << text;
    return document.object();
}

// A missing key or a value of another type gives an empty string, so a comparison with the
// expected text fails instead of throwing.
std::string S(const QJsonValue& value) {
    return value.toString().toStdString();
}

MessageList English() {
    MessageList list;
    LoadConsoleMessages(std::string(DRAVINA_DATA_DIR) + "/English.dvl", list);
    return list;
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The trouble codes a diagnostics document reports as ERROR.
std::vector<std::string> Errors(const QJsonArray& codes) {
    // The codes stay in the order of the document. Callers compare whole vectors, so a change in
    // that order fails a test just as a missing code does.
    std::vector<std::string> set;
    for (const QJsonValue& code : codes)
        if (code["state"] == "ERROR")
            set.push_back(S(code["code"]));
    return set;
}

// One run of the program and what it must give. An empty ecu leaves the simulator at Station's
// defaults, and an empty check adds nothing to the checks made on all rows.
struct CommandRow {
    const char* name;
    std::vector<std::string> args;
    std::function<void(ConsoleOptions&)> ecu;
    Station::Line line;
    // The exit status expected. In this table 0 is a finished command, 1 a failure of the line or
    // the ECU, and 2 a file that is missing, be it one named on the command line or the device
    // file for the ECU's code.
    int status;
    // The message the failure names; none for a success or a failure of our own words.
    std::optional<int> message;
    // Further checks of what it printed, with the stand-in ECU after the run.
    std::function<void(const ProgramRun&, const QJsonObject&, Station&)> check = {};
};

TEST(HeadlessCommand, CommandsAgainstEcuStates) {
    using Line = Station::Line;
    auto fault = [](auto set) { return std::function<void(ConsoleOptions&)>(set); };
    // Listed in the order the program reports them, which is not numeric: P1501 comes before
    // P1231.
    const std::vector<std::string> kSetFlags = {"P0118", "P0119", "P1501", "P1231"};
    const std::vector<CommandRow> table = {
        {"identify",
         {"identify", "--json"},
         {},
         Line::Served,
         0,
         {},
         [](const ProgramRun&, const QJsonObject& j, Station& s) {
             EXPECT_EQ(S(j["calibration_code"]), "CAL00001");
             EXPECT_EQ(S(j["console_code"]), "DEMO0001");
             EXPECT_EQ(S(j["third_code"]), "VER00001");
             EXPECT_EQ(S(j["console_device_file"]), s.folder / kDevice);
             EXPECT_EQ(S(j["device"]), s.device);
         }},
        {"identify as text",
         {"identify"},
         {},
         Line::Served,
         0,
         {},
         [](const ProgramRun& r, const QJsonObject&, Station& s) {
             EXPECT_TRUE(Has(r.out, "Console code:")) << r.out;
             EXPECT_TRUE(Has(r.out, "DEMO0001")) << r.out;
             EXPECT_TRUE(Has(r.out, s.folder / kDevice)) << r.out;
         }},
        {"identify of an ECU without a device file here",
         {"identify", "--json"},
         fault([](ConsoleOptions& o) { o.consoleCode = "OTHER001"; }),
         Line::Served,
         0,
         {},
         [](const ProgramRun&, const QJsonObject& j, Station&) {
             EXPECT_EQ(S(j["console_code"]), "OTHER001");
             EXPECT_TRUE(j["console_device_file"].isNull());
         }},
        {"diagnostics",
         {"diagnostics", "--json"},
         {},
         Line::Served,
         0,
         {},
         [&](const ProgramRun&, const QJsonObject& j, Station&) {
             // ASSERT leaves just this lambda, so a wrong count ends this row's check and the loop
             // goes on with the next row.
             ASSERT_EQ(j["codes"].toArray().size(), 21);
             EXPECT_EQ(Errors(j["codes"].toArray()), kSetFlags);
             EXPECT_FALSE(j.contains("codes_after_clear"));
         }},
        {"diagnostics as text",
         {"diagnostics"},
         {},
         Line::Served,
         0,
         {},
         [](const ProgramRun& r, const QJsonObject&, Station&) {
             EXPECT_TRUE(Has(r.out, "P0118   ERROR  Engine temperature sensor: signal high"))
                 << r.out;
             EXPECT_TRUE(Has(r.out, "P0105   OK")) << r.out;
         }},
        {"diagnostics --clear",
         {"diagnostics", "--clear", "--json"},
         {},
         Line::Served,
         0,
         {},
         [&](const ProgramRun&, const QJsonObject& j, Station& s) {
             EXPECT_EQ(Errors(j["codes"].toArray()), kSetFlags);
             EXPECT_EQ(j["codes_after_clear"].toArray().size(), 21);
             EXPECT_TRUE(Errors(j["codes_after_clear"].toArray()).empty());
             // Read from the simulator and not from the program's answer: the clear must really
             // have zeroed these sixteen bytes, whatever the JSON claims.
             EXPECT_EQ(s.sim->Ecu().ReadMemory(0x20008, 16), std::vector<std::uint8_t>(16, 0));
         }},
        {"eol read",
         {"eol", "read", "--json"},
         {},
         Line::Served,
         0,
         {},
         [](const ProgramRun&, const QJsonObject& j, Station&) {
             const QJsonObject f = j["fields"].toObject();
             EXPECT_EQ(S(f["frame_number"]["text"]), "ZDMVA12B0CB004711");
             EXPECT_EQ(f["throttle_min"]["raw"].toInt(), 26);
             EXPECT_EQ(S(f["co_min_0"]["text"]), "1.000");
             EXPECT_EQ(f["date"]["year"].toInt(), 2003);
             // The total is given in minutes: 1234 hours and 56 minutes are 1234 * 60 + 56 =
             // 74096.
             EXPECT_EQ(j["hour_meter"]["minutes"].toInt(), 1234 * 60 + 56);
         }},
        {"live",
         {"live", "--seconds", "0.5", "--json"},
         {},
         Line::Served,
         0,
         {},
         [](const ProgramRun&, const QJsonObject& j, Station&) {
             const QJsonArray frames = j["frames"].toArray();
             EXPECT_GE(frames.size(), 5);
             // The counter and the list have to agree: a frame that was accepted is also in the
             // document, and none is listed that was not counted.
             EXPECT_EQ(j["frames_accepted"].toInt(), frames.size());
             EXPECT_EQ(j["quantities"].toArray().size(), 12);
             EXPECT_EQ(S(j["quantities"][0]["name"]), "Engine speed");
             for (const QJsonValue& frame : frames)
                 EXPECT_EQ(frame["values"].toArray().size(), 12);
         }},
        {"record",
         {"record", "--seconds", "0.5", "--json"},
         {},
         Line::Served,
         0,
         {},
         [](const ProgramRun&, const QJsonObject& j, Station& s) {
             const std::string tut = S(j["tut"]);
             // The expected folder is put through canonical, which resolves symbolic links,
             // because the two paths are compared as they are written and the temporary folder may
             // itself be reached through a link.
             EXPECT_EQ(std::filesystem::path(tut).parent_path(),
                       std::filesystem::canonical(s.folder / "DatiCons"));
             EXPECT_TRUE(std::filesystem::exists(tut));
             EXPECT_TRUE(std::filesystem::exists(S(j["med"])));
             // Recording creates its two data files but no settings file in the start folder.
             EXPECT_FALSE(std::filesystem::exists(s.folder / "C_Cns.cfg"));
         }},
        // The ECU does not answer the presence check.
        {"identify, no presence",
         {"identify", "--json"},
         fault([](ConsoleOptions& o) { o.faults.noAnswer = "?"; }),
         Line::Served,
         1,
         40},
        {"diagnostics, no presence",
         {"diagnostics", "--json"},
         fault([](ConsoleOptions& o) { o.faults.noAnswer = "?"; }),
         Line::Served,
         1,
         40},
        {"live, no presence",
         {"live", "--seconds", "1", "--json"},
         fault([](ConsoleOptions& o) { o.faults.noAnswer = "?"; }),
         Line::Served,
         1,
         40},
        {"identify, no console code",
         {"identify", "--json"},
         fault([](ConsoleOptions& o) { o.faults.noAnswer = "Q"; }),
         Line::Served,
         1,
         42},
        // Block reads whose checksum never closes.
        {"diagnostics, bad block reads",
         {"diagnostics", "--json"},
         fault([](ConsoleOptions& o) { o.faults.badChecksumFor = "R"; }),
         Line::Served,
         1,
         111},
        {"eol read, bad block reads",
         {"eol", "read", "--json"},
         fault([](ConsoleOptions& o) { o.faults.badChecksumFor = "R"; }),
         Line::Served,
         1,
         111},
        {"diagnostics --clear, write refused",
         {"diagnostics", "--clear", "--json"},
         fault([](ConsoleOptions& o) { o.faults.nakFor = "W"; }),
         Line::Served,
         1,
         111,
         [&](const ProgramRun&, const QJsonObject& j, Station&) {
             // What was read before the clear failed is still reported.
             EXPECT_EQ(Errors(j["codes"].toArray()), kSetFlags);
             // The key is left out altogether when the clear fails, so a script can tell a failed
             // clear from one that left no codes.
             EXPECT_FALSE(j.contains("codes_after_clear"));
         }},
        {"live, stream stalls",
         {"live", "--seconds", "5", "--json"},
         fault([](ConsoleOptions& o) { o.faults.stallAfter = 3; }),
         Line::Served,
         1,
         41},
        {"record, line closed mid-stream",
         {"record", "--seconds", "5", "--json"},
         fault([](ConsoleOptions& o) { o.faults.closeAfter = 5; }),
         Line::Served,
         1,
         41},
        // The device file is for another ECU: the stream's own check refuses it.
        {"live, another ECU",
         {"live", "--device", kDevice, "--seconds", "1", "--json"},
         fault([](ConsoleOptions& o) { o.consoleCode = "OTHER001"; }),
         Line::Served,
         1,
         42,
         [](const ProgramRun& r, const QJsonObject& j, Station&) {
             // The code that the ECU itself gave has to be named, in the JSON and on the error
             // stream, so that the user can see which ECU is connected.
             EXPECT_TRUE(Has(S(j["error"].toObject()["text"]), "OTHER001"));
             EXPECT_TRUE(Has(r.err, "OTHER001"));
         }},
        {"live, no device file for the ECU",
         {"live", "--seconds", "1", "--json"},
         fault([](ConsoleOptions& o) { o.consoleCode = "OTHER001"; }),
         Line::Served,
         2,
         {},
         [](const ProgramRun& r, const QJsonObject&, Station&) {
             EXPECT_TRUE(Has(r.err, "No console device file for this console code")) << r.err;
         }},
        {"identify, no ECU",
         {"identify", "--json"},
         {},
         Line::Missing,
         1,
         38,
         [](const ProgramRun& r, const QJsonObject&, Station& s) {
             EXPECT_TRUE(Has(r.err, s.device + ": There is no such device")) << r.err;
         }},
        {"eol read, port held",
         {"eol", "read", "--json"},
         {},
         Line::Held,
         1,
         38,
         [](const ProgramRun& r, const QJsonObject&, Station& s) {
             // This test holds the port: the line names it.
             const MessageList english = English();
             // The kernel ends this process name with a newline, which the substr below cuts off.
             // Station opened the port inside the test process, so the name and the pid that the
             // program must report are those of the test itself.
             const std::string comm = ReadWholeFile("/proc/self/comm");
             EXPECT_TRUE(Has(r.err, s.device + ": " + english.At(Msg::PortBusy) + " " +
                                        english.At(Msg::PortHeldBy) + " " +
                                        comm.substr(0, comm.find('\n')) + " (pid " +
                                        std::to_string(::getpid()) + ")."))
                 << r.err;
         }},
        {"eol write, missing file",
         {"eol", "write", "absent.json", "--json"},
         {},
         Line::Served,
         2,
         {}},
        {"live, device file missing",
         {"live", "--device", "CNS_GONE0001$01.DCN", "--json"},
         {},
         Line::Served,
         2,
         {},
         [](const ProgramRun& r, const QJsonObject&, Station& s) {
             EXPECT_TRUE(Has(r.err, "CNS_GONE0001$01.DCN: there is no such file")) << r.err;
             // The simulator saw no traffic: a device file named on the command line is looked for
             // before anything is sent.
             EXPECT_TRUE(s.sim->Server().Bursts().empty()) << "the ECU was asked";
         }},
    };

    const MessageList english = English();
    std::vector<std::future<void>> runs;
    // Both vectors have their full size before a thread starts. A thread writes just the element
    // of its own index, so no lock is needed and no element moves while another thread uses it.
    std::vector<ProgramRun> results(table.size());
    std::vector<std::unique_ptr<Station>> stations(table.size());
    // The index is captured by value because the loop changes it while the threads run; the rest
    // is captured by reference and must stay alive until the get calls below return.
    for (std::size_t i = 0; i < table.size(); ++i)
        runs.push_back(std::async(std::launch::async, [&, i] {
            // The station is kept after its run, since the checks below still read its simulator,
            // folder and device path.
            stations[i] = std::make_unique<Station>(table[i].ecu, table[i].line);
            // A failure waits out the link's time-outs; a stream keeps the described ones.
            RunSetting setting;
            // The shorter time scale goes to the rows that expect a failure, those with status 2
            // as well as 1. Rows that succeed keep the normal times, so their frame counts over
            // half a second mean what they say.
            if (table[i].status != 0)
                setting.set = {{platform::TimeScale::kVariable, "0.1"}};
            results[i] = stations[i]->Dravina(table[i].args, setting);
        }));
    // Waits for all the runs before a result is read. An exception thrown in a thread comes out of
    // get here.
    for (auto& run : runs)
        run.get();

    for (std::size_t i = 0; i < table.size(); ++i) {
        const CommandRow& row = table[i];
        const ProgramRun& r = results[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(r.status, row.status) << r.err;
        // Station turned on Qt's plugin messages, and a window system plugin lies in a folder
        // named platforms. Its absence from the output shows that the command ran without loading
        // one.
        EXPECT_FALSE(Has(r.err, "/platforms/")) << r.err;
        const bool json = Has(ArgsLine(row.args), "--json");
        QJsonObject j;
        if (json) {
            j = Json(r.out);
            // Every document says its layout, done or failed, so that a script can tell.
            EXPECT_EQ(j["format"].toInt(), CommandOutput::kJsonFormat);
            // A search by rfind from position 0 tests for a prefix. The command may be longer than
            // the first argument, as with eol, where a second word follows.
            EXPECT_EQ(j["command"].toString().toStdString().rfind(row.args[0], 0), 0u);
            EXPECT_EQ(j["ok"].toBool(), row.status == 0);
            if (row.status != 0) {
                EXPECT_EQ(j["status"].toInt(), row.status);
            }
        }
        // Such a failure has to give the message's English text and also name the port both ways,
        // by its COM name and by the device behind it. With JSON the same message is given by
        // number too, so a script need not read the text.
        if (row.message) {
            EXPECT_TRUE(Has(r.err, english.At(*row.message))) << r.err;
            EXPECT_TRUE(Has(r.err, "port COM1 (" + stations[i]->device + ")")) << r.err;
            if (json) {
                EXPECT_EQ(j["error"].toObject()["message"].toInt(), *row.message);
            }
        }
        if (row.status == 1 && !row.message) {
            EXPECT_TRUE(Has(r.err, "dravina " + std::string(row.args[0]))) << r.err;
        }
        // For a row without --json, j is still an empty object here, so its check has to look at
        // the printed text.
        if (row.check)
            row.check(r, j, *stations[i]);
    }
}

// Where the end-of-line block starts in the ECU's memory. The tests below use offsets into it: the
// frame number takes 20 bytes from 8, the engine number 20 from 28, the date four from 48 and
// map_id two from 52.
constexpr std::uint32_t kEndOfLine = 0x00020800;

// Gives a text as the ECU stores it, filled with zero bytes up to 20. E-42 becomes its four
// characters and sixteen zeros, so what remains of a longer old text is wiped. A text above 20
// characters would be cut.
std::vector<std::uint8_t> Padded(const std::string& text) {
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    bytes.resize(20, 0x00);
    return bytes;
}

// Overwrites and never lengthens: the block must already hold at + bytes.size() bytes, or the copy
// runs past its end.
void Put(std::vector<std::uint8_t>& block, std::size_t at, const std::vector<std::uint8_t>& bytes) {
    std::copy(bytes.begin(), bytes.end(), block.begin() + static_cast<long>(at));
}

TEST(HeadlessCommand, EndOfLineWriteLandsInTheEcusMemory) {
    Station s;
    // Taken before the write and then changed only where a byte should differ. Comparing all 60
    // bytes thus also shows that bytes not asked for, such as 0, 3 and 54 to 59, were left alone.
    std::vector<std::uint8_t> expected = s.sim->Ecu().ReadMemory(kEndOfLine, 60);
    // The fields use the different forms a value may take: a plain number, an object with raw, an
    // object with text, and a date as a string. For co_min_0 the raw value 77 has to win over a
    // text that is not even a number.
    WriteWholeFile(s.folder / "fields.json", R"({
        "throttle_max": 201,
        "co_min_0": {"raw": 77, "text": "ignored when raw is given"},
        "injection_total_0": 0.9,
        "injection_total_1": 1.0,
        "frame_number": "ZD4TEST0001",
        "engine_number": {"text": "E-42"},
        "date": "2024-03-05",
        "map_id": 4660
    })");
    const ProgramRun r = s.Dravina({"eol", "write", "fields.json", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;

    expected[1] = 201;
    expected[2] = 77;
    // 0.9 is below the injection total's limit: written as the dialog rewrites it, 0.945.
    expected[4] = 121;
    // One unit of the injection total is 128 steps, so 1.0 is stored as 128. The limited value
    // above fits the same scale: 121 / 128 = 0.9453, shown as 0.945.
    expected[5] = 128;
    expected[6] = 0x81;
    expected[7] = 0x00;
    Put(expected, 8, Padded("ZD4TEST0001"));
    Put(expected, 28, Padded("E-42"));
    // Day, month, then the year with its high byte first: 2024 is 0x07E8. The map_id below is
    // stored in the same byte order, 4660 being 0x1234.
    Put(expected, 48, {5, 3, 0x07, 0xE8});
    Put(expected, 52, {0x12, 0x34});
    EXPECT_EQ(s.sim->Ecu().ReadMemory(kEndOfLine, 60), expected);

    const QJsonObject j = Json(r.out);
    EXPECT_EQ(S(j["read_back"].toObject()["engine_number"].toObject()["text"]), "E-42");
    EXPECT_EQ(S(j["read_back"].toObject()["date"].toObject()["text"]), "05/03/2024");
    const QJsonArray limited = j["kept_within_limits"].toArray();
    // One entry only: 0.9 was raised to the limit, while 1.0 for the second total was within it
    // and is not reported.
    ASSERT_EQ(limited.size(), 1);
    EXPECT_EQ(S(limited[0].toObject()["written"]), "0.945");
    EXPECT_TRUE(Has(r.err, "Kept within the field's limits: Injection total (Map 0) 0.9 -> 0.945"))
        << r.err;
    std::vector<std::string> changed;
    for (const QJsonValue& key : j["changed"].toArray())
        changed.push_back(S(key));
    // The order counts in this comparison. It is the order of the fields' offsets in the block,
    // from 1 for throttle_max to 52 for map_id.
    EXPECT_EQ(changed, (std::vector<std::string>{"throttle_max", "co_min_0", "injection_total_0",
                                                 "injection_total_1", "frame_number",
                                                 "engine_number", "date", "map_id"}));
}

TEST(HeadlessCommand, EndOfLineWriteThatDoesNotHoldFails) {
    // The frame number's bytes keep their value, though the write is acknowledged.
    Station s([](ConsoleOptions& o) { o.faults.readOnly = {{kEndOfLine + 8, 20}}; });
    const std::vector<std::uint8_t> before = s.sim->Ecu().ReadMemory(kEndOfLine + 8, 20);
    WriteWholeFile(s.folder / "fields.json", R"({"frame_number": "NEW", "map_id": 7})");
    const ProgramRun r = s.Dravina({"eol", "write", "fields.json", "--json"});
    EXPECT_EQ(r.status, 1);
    // The newline straight after the name shows that the list of fields that did not hold ends
    // there: map_id, written in the same run, is not blamed.
    EXPECT_TRUE(Has(r.err, English().At(215) + " Frame number\n")) << r.err;
    EXPECT_EQ(s.sim->Ecu().ReadMemory(kEndOfLine + 8, 20), before);
    const QJsonObject j = Json(r.out);
    EXPECT_EQ(j["error"].toObject()["message"].toInt(), 215);
    // The failure of one field does not undo the others: map_id reads back as the 7 that was asked
    // for, and the document still gives what was read although the command failed.
    EXPECT_EQ(j["read_back"].toObject()["map_id"].toObject()["raw"].toInt(), 7);
}

// A file that cannot be used is refused before the ECU hears anything.
TEST(HeadlessCommand, EndOfLineWriteRefusesBadFields) {
    struct Case {
        std::string json;
        std::string says;
    };
    const Case cases[] = {
        {"{", "not JSON"},
        {"[1, 2]", "wants one JSON object"},
        {R"({"colour": 1})", "no end-of-line field \"colour\""},
        {R"({"co_min_0": 3.0})", "co_min_0 wants a number from 0.000 to 1.992"},
        {R"({"idle_1": -60})", "idle_1 wants a number from -49.92 to 49.53"},
        {R"({"throttle_min": 256})", "throttle_min wants a whole number from 0 to 255"},
        {R"({"throttle_min": 1.5})", "throttle_min wants a whole number"},
        {R"({"map_id": -1})", "map_id wants a whole number from 0 to 65535"},
        {R"({"frame_number": "ABCDEFGHIJKLMNOPQRSTU"})", "frame_number wants a text of at most 20"},
        {R"({"engine_number": 5})", "engine_number wants a text"},
        {R"({"date": "2024-02-30"})", "date wants a date"},
        {R"({"date": "05/03/2024"})", "date wants a date"},
        {R"({"date": {"day": 1, "month": 13, "year": 2024}})", "date wants a date"},
        // Beyond an int: refused before it is cast.
        {R"({"date": {"day": 29, "month": 2, "year": 2655535028}})", "date wants a date"},
        // The ECU's numbers are printable text.
        {R"({"frame_number": "ZDM\u001b[2J"})", "frame_number wants printable text"},
        {R"({"engine_number": "AM6\t1"})", "engine_number wants printable text"},
        {R"({"engine_number": {"text": "\r"}})", "engine_number wants printable text"},
        {R"({"frame_number": "A\u007fB"})", "frame_number wants printable text"},
        {R"({"frame_number": "\u009b31m"})", "frame_number wants printable text"},
        // A key given twice is refused where it comes again, nested ones too.
        {"{\"map_id\": 1,\n \"map_id\": 2}",
         "fields.json, line 2: the key \"map_id\" is given twice"},
        {"{\"co_min_0\": {\"raw\": 1,\n\n \"raw\": 2}}",
         "fields.json, line 3: the key \"raw\" is given twice"},
        {R"({"map_id": 1, "map\u005fid": 2})", "line 1: the key \"map_id\" is given twice"},
        {"{\"map_id\": 1,\n\"map_id\"", "fields.json, line 2: not JSON"},
        // Past the bound nothing is parsed: its line is where the bound fell.
        {"{\"map_id\": 1" + std::string(70000, ' ') + "}",
         "fields.json, line 1: too big: more than 65536 bytes"},
        {std::string(70000, '\n'), "fields.json, line 65537: too big"},
    };
    std::vector<std::future<std::pair<ProgramRun, bool>>> runs;
    for (const Case& c : cases)
        runs.push_back(std::async(std::launch::async, [c] {
            // Each case has its own station because they all write a file of the same name at the
            // same time.
            Station s;
            WriteWholeFile(s.folder / "fields.json", c.json);
            ProgramRun r = s.Dravina({"eol", "write", "fields.json"});
            // The simulator's log is read here because the station is destroyed when the lambda
            // returns. Just the run's result and the answer to whether the line stayed silent
            // leave the thread.
            return std::pair(r, s.sim->Server().Bursts().empty());
        }));
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(cases[i].json);
        const auto [r, silent] = runs[i].get();
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(Has(r.err, cases[i].says)) << r.err;
        EXPECT_TRUE(silent) << "the ECU was asked";
    }
}

// A message file without all the original messages is refused for the gap it has, as the
// window refuses it, before the ECU is asked anything.
TEST(HeadlessCommand, AMessageFileThatLacksOriginalMessagesIsRefused) {
    Station s;
    // With five messages the file is otherwise readable. The error has to name the last of the
    // original messages, kFirstAdded - 1, and the number of messages the file does have.
    SaveShortMessageFile(s.folder / "Short.dvl", 5);
    const ProgramRun r = s.Dravina({"identify", "--messages", "Short.dvl", "--json"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(Has(r.err, "Short.dvl: MessageList: there is no message " +
                               std::to_string(Msg::kFirstAdded - 1) +
                               "; the message file has 5 messages"))
        << r.err;
    EXPECT_EQ(Json(r.out)["status"].toInt(), 2);
    EXPECT_TRUE(s.sim->Server().Bursts().empty()) << "the ECU was asked";
}

// Ctrl+C ends the stream as the stop command does: the ECU is told to stop streaming.
TEST(HeadlessCommand, StopSignalEndsTheStreamCleanly) {
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        Station s;
        // No --seconds is given, so it is the signal that ends this stream. It comes after 1.5
        // seconds, and the count of more than ten frames below shows that the stream was running
        // by then.
        RunSetting setting;
        setting.signal = signal;
        setting.signalAfter = std::chrono::milliseconds(1500);
        const ProgramRun r = s.Dravina({"live", "--json"}, setting);
        EXPECT_EQ(r.status, 0) << r.err;
        const QJsonObject j = Json(r.out);
        EXPECT_TRUE(j["stopped_on_request"].toBool());
        EXPECT_GT(j["frames"].toArray().size(), 10);
        // The simulator's own state shows that the stop reached the ECU, which a program that
        // simply exited would not have brought about.
        EXPECT_FALSE(s.sim->Ecu().Streaming());
    }
}

// The settings file of the start folder gives the port and the device file; the command leaves
// it as it was, and speaks the language of the message file it is given.
TEST(HeadlessCommand, TakesTheSettingsAndNeverWritesThem) {
    Station s;
    std::filesystem::copy_file(std::string(DRAVINA_DATA_DIR) + "/Italiano.dvl",
                               s.folder / "Italiano.dvl");
    {
        // The inner block ends the settings object's life before the file is read and its time
        // noted, so nothing the test itself does can change the file afterwards.
        ConsoleSettings settings;
        settings.Open(s.folder.Path());
        SettingsFields fields;
        settings.ReadSettings(fields);
        fields.ConsoleDeviceFile = s.folder / kDevice;
        fields.SerialSettings.portName = "COM3";
        fields.SerialSettings.baudRate = 19200;
        settings.WriteSettings(fields, nullptr);
    }
    const std::string saved = ReadWholeFile(s.folder / "C_Cns.cfg");
    // The time is kept as well as the content, because a rewrite with identical bytes would pass a
    // comparison of the content alone.
    const auto written = std::filesystem::last_write_time(s.folder / "C_Cns.cfg");
    // RunProgram is called directly since Dravina would map COM1. The --port option ties a port
    // name to a device; which port is used comes from the settings, here COM3.
    const ProgramRun r = RunProgram(
        {DRAVINA_PATH, "diagnostics", "--messages", "Italiano.dvl", "--port", "COM3=" + s.device},
        {s.folder.Path()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "Sensori\n")) << r.out;
    // The mapping is for COM1 while the settings say COM3, so it does not apply and COM3 falls
    // back to /dev/ttyS2. The error also shows the 19200 baud from the settings.
    const ProgramRun wrongPort =
        RunProgram({DRAVINA_PATH, "identify", "--port", "COM1=" + s.device}, {s.folder.Path()});
    EXPECT_EQ(wrongPort.status, 1);
    EXPECT_TRUE(Has(wrongPort.err, "port COM3 (/dev/ttyS2), 19200 baud")) << wrongPort.err;
    EXPECT_EQ(ReadWholeFile(s.folder / "C_Cns.cfg"), saved);
    EXPECT_EQ(std::filesystem::last_write_time(s.folder / "C_Cns.cfg"), written);
}

// Each byte of an identification, each way and in order, as the stand-in ECU saw the line; a
// second run adds to the same file.
TEST(HeadlessCommand, TraceOfAnIdentificationIsTheLineTheEcuSaw) {
    Station s;
    const std::string trace = s.folder / "support.trace";
    ASSERT_EQ(s.Dravina({"identify", "--trace", trace}).status, 0);

    std::vector<std::pair<char, std::string>> traced;
    // One side may write in a single piece what the other reads in several. Neighbouring pieces of
    // the same direction are therefore joined, here and for the simulator's log below, so that the
    // bytes and their turns are compared and not how they were split.
    for (const TraceBytes& line : TracedBytes(trace)) {
        if (!traced.empty() && traced.back().first == line.direction)
            traced.back().second += line.bytes;
        else
            traced.emplace_back(line.direction, line.bytes);
    }
    std::vector<std::pair<char, std::string>> seen;
    for (const LineRecord& record : s.sim->Server().Log()) {
        // What the ECU sent the program read.
        const char direction = record.sent ? '<' : '>';
        if (!seen.empty() && seen.back().first == direction)
            seen.back().second += record.bytes;
        else
            seen.emplace_back(direction, record.bytes);
    }
    // Four exchanges with a request and an answer each make eight runs of bytes. The even indices
    // are what the program sent: 0 is the presence check and 2 the first query.
    ASSERT_EQ(traced.size(), 8u) << "the presence check and three queries, each way";
    EXPECT_EQ(traced, seen);
    EXPECT_EQ(traced[0].second, ":?y");
    EXPECT_EQ(traced[2].second.substr(0, 2), ":D");

    const std::vector<std::string> lines = FileLines(trace);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_TRUE(Has(lines[0], "trace start dravina")) << lines[0];
    EXPECT_TRUE(Has(lines[1], "#1 open " + s.device)) << lines[1];
    EXPECT_TRUE(Has(ReadWholeFile(trace), "#1 state baud 38400"));
    EXPECT_TRUE(Has(lines.back(), "#1 close")) << lines.back();

    ASSERT_EQ(s.Dravina({"identify", "--trace", trace}).status, 0);
    // Twice as many lines shows that the second run appended to the file. Its start line comes
    // directly after the last line of the first run, at index lines.size().
    EXPECT_EQ(FileLines(trace).size(), 2 * lines.size());
    EXPECT_EQ(FileLines(trace)[lines.size()].find("trace start dravina"), 6u);

    const ProgramRun missing = s.Dravina({"identify", "--trace", s.folder / "no/such/t.trace"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_TRUE(Has(missing.err, "cannot open the trace file")) << missing.err;
}

// The first `part` after `from` in `text` made `by`.
void ReplaceAfter(std::string& text, const std::string& from, const std::string& part,
                  const std::string& by) {
    // The search for the part starts at the anchor because the same markup can occur elsewhere in
    // the text, and only the first match from there on is replaced. A failed ASSERT leaves this
    // helper alone: the caller goes on with the text unchanged.
    const auto start = text.find(from);
    ASSERT_NE(start, std::string::npos) << from;
    const auto at = text.find(part, start);
    ASSERT_NE(at, std::string::npos) << part;
    text.replace(at, part.size(), by);
}

// `value` in ten significant digits, then in `decimals` decimals, written without the code
// under test; only for values that have at least ten digits with those decimals.
double TenDigits(double value, int decimals) {
    // The format %.9e writes one digit before the point and nine after it, ten in all. For
    // 12345.678912 that is 1.234567891e+04, which with six decimals becomes 12345.678910: the last
    // digit is lost, as the rounding intends.
    char digits[64];
    std::snprintf(digits, sizeof digits, "%.9e", value);
    const double ten = std::strtod(digits, nullptr);
    std::snprintf(digits, sizeof digits, "%.*f", decimals, ten);
    return std::strtod(digits, nullptr);
}

// A value with more digits than a value box shows comes out in the JSON as the box shows it:
// ten significant digits, then the quantity's decimals; the value before that beside it.
TEST(HeadlessCommand, LiveJsonGivesTheNumbersAsShown) {
    Station s;
    // The device file is edited after Station has read the stream layout from it. The simulator
    // was thus built from the layout as it stood, and the edits change how the program turns the
    // bytes into numbers and how many decimals it shows.
    std::string device = ReadWholeFile(s.folder / kDevice);
    ReplaceAfter(device, "<![CDATA[RPM_MAX]]></NOME_OGGETTO>", "<![CDATA[16383,75]]>",
                 "<![CDATA[999999,99]]>");
    ReplaceAfter(device, "<![CDATA[Engine speed]]>", "<NUMERO_GRUPPO><![CDATA[0]]>",
                 "<NUMERO_GRUPPO><![CDATA[6]]>");
    WriteWholeFile(s.folder / kDevice, device);

    const ProgramRun run = s.Dravina({"live", "--seconds", "0.5", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const QJsonObject j = Json(run.out);
    ASSERT_EQ(j["quantities"][0]["decimals"].toInt(), 6);
    const QJsonArray frames = j["frames"].toArray();
    ASSERT_GE(frames.size(), 5);
    int beyondTenDigits = 0;
    for (const QJsonValue& frame : frames) {
        const double unrounded = frame["unrounded"][0].toDouble();
        const double shown = frame["values"][0].toDouble();
        // From 10000 up, ten digits leave at most five decimals where six are asked for, so the
        // limit on digits can have an effect. It also keeps the value within what TenDigits
        // accepts.
        ASSERT_GE(unrounded, 10000.0) << "six digits before the point leave four after it";
        EXPECT_EQ(shown, TenDigits(unrounded, 6)) << unrounded;
        EXPECT_EQ(frame["values"].toArray().size(), frame["unrounded"].toArray().size());
        // Six decimals of a value with six digits before the point are twelve digits.
        char six[64];
        std::snprintf(six, sizeof six, "%.6f", unrounded);
        // Counts the frames where plain rounding to six decimals gives another number than the one
        // shown. Without at least one, the test could not tell the two ways of rounding apart.
        beyondTenDigits += std::strtod(six, nullptr) != shown ? 1 : 0;
    }
    EXPECT_GT(beyondTenDigits, 0) << "no frame's value had more than ten digits";
}

// The frames of the stream the trace says were read whole: ':', the hex digits of the packet
// and a checksum byte.
int FramesRead(const std::string& trace, int digits) {
    // What the program read is joined first, since a frame may be spread over several lines of the
    // trace.
    std::string read;
    for (const TraceBytes& line : TracedBytes(trace))
        if (line.direction == '<')
            read += line.bytes;
    int frames = 0;
    for (std::size_t at = read.find(':'); at != std::string::npos; at = read.find(':', at)) {
        const std::string body = read.substr(at + 1, static_cast<std::size_t>(digits));
        // A frame counts only if all its digits are there, all are hex, and at least one more byte
        // follows for the checksum. A frame cut off by the end of the trace was not read whole and
        // is left out.
        if (body.size() == static_cast<std::size_t>(digits) &&
            body.find_first_not_of("0123456789ABCDEF") == std::string::npos &&
            at + 1 + body.size() < read.size()) {
            ++frames;
            // Skips the colon, the digits and the checksum byte. The checksum may itself be a
            // colon, which would otherwise be taken for the start of a frame. With four digits, a
            // frame at 0 moves the search to 6.
            at += 2 + body.size();
        } else {
            // This colon did not open a frame. Moving on by a single byte keeps a real start that
            // follows closely from being missed.
            ++at;
        }
    }
    return frames;
}

// Every frame read is counted, the one read while the stop came too: with every frame wrong,
// the count is that of the wrong frames in the trace, in every run.
TEST(HeadlessCommand, LiveCountsEveryWrongFrameReadUpToTheStop) {
    Station s([](ConsoleOptions& o) { o.faults.badFrameEvery = 1; });
    // A byte of the packet is sent as two hex digits. The layout is read from the same file that
    // the simulator used.
    const int digits = 2 * DeviceStreamLayout::Read(s.folder / kDevice).ByteSize();
    // Whether a frame arrives just as the stop is sent depends on timing, so the run is repeated.
    // Each has its own trace file, because a trace is appended to and an old one would add its
    // frames to the count.
    for (int run = 0; run < 8; ++run) {
        const std::string trace = s.folder / ("live" + std::to_string(run) + ".trace");
        const ProgramRun r = s.Dravina({"live", "--seconds", "0.2", "--json", "--trace", trace});
        ASSERT_EQ(r.status, 0) << r.err;
        const QJsonObject j = Json(r.out);
        EXPECT_EQ(j["frames_accepted"].toInt(), 0);
        const int read = FramesRead(trace, digits);
        // A minimum number of frames keeps the comparison below from passing with zero on both
        // sides.
        ASSERT_GE(read, 3) << "run " << run;
        EXPECT_EQ(j["bad_checksums"].toInt(), read) << "run " << run;
    }
}

// A unit at the end of a quantity's name is shown after its value, and named in the JSON.
TEST(HeadlessCommand, LiveShowsTheUnitThatEndsAName) {
    Station s;
    std::string device = ReadWholeFile(s.folder / kDevice);
    const std::string name = "<![CDATA[Battery voltage]]>";
    ASSERT_NE(device.find(name), std::string::npos);
    // The first of the three closing brackets belongs to the name and the other two end the CDATA
    // section, so the name becomes Battery voltage [V].
    device.replace(device.find(name), name.size(), "<![CDATA[Battery voltage [V]]]>");
    WriteWholeFile(s.folder / kDevice, device);

    const ProgramRun text = s.Dravina({"live", "--seconds", "0.3"});
    ASSERT_EQ(text.status, 0) << text.err;
    const std::string first = text.out.substr(0, text.out.find('\n'));
    // Finding the name followed directly by a colon shows that the unit was taken off it. The text
    // searched for is 19 characters long, which is why the value starts at + 19.
    const auto at = first.find("; Battery voltage: ");
    ASSERT_NE(at, std::string::npos) << first;
    const std::string rest = first.substr(at + 19);
    // Skips the number, whatever it is, and looks at the four characters after it: a space, the
    // unit, and the separator before the next quantity.
    EXPECT_EQ(rest.substr(rest.find_first_not_of("0123456789.-"), 4), " V; ") << first;

    const ProgramRun json = s.Dravina({"live", "--seconds", "0.3", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    // Battery voltage is the fifth quantity of the sample device. The JSON keeps the full name
    // with its brackets and gives the unit separately, unlike the text output.
    const QJsonObject battery = Json(json.out)["quantities"].toArray()[4].toObject();
    EXPECT_EQ(S(battery["name"]), "Battery voltage [V]");
    EXPECT_EQ(S(battery["unit"]), "V");
    EXPECT_EQ(battery["decimals"].toInt(), 1);
    EXPECT_EQ(battery["max"].toDouble(), 25.5);
}

} // namespace
