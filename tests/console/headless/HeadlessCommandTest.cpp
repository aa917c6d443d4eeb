#include "console/live/MessageList.h"
#include "console/shell/LoadMessages.h"
#include "platform/serial/SerialPort.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempFolder.h"
#include "tools/ecusim/ConsoleSim.h"
#include "tools/ecusim/DeviceStreamLayout.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace console;
using namespace ecusim;

namespace {

const std::string kDevice = "CNS_DEMO0001$01.DCN";

// A start folder with the English messages and the sample device, and the stand-in ECU on a
// pseudo-terminal of its own.
class Station {
public:
    enum class Line { Served, HungUp, Missing, Held };

    explicit Station(const std::function<void(ConsoleOptions&)>& setUp = {},
                     Line line = Line::Served)
        : line_(line) {
        for (const char* file : {"English.dvl", kDevice.c_str()})
            std::filesystem::copy_file(std::string(DRAVINA_DATA_DIR) + "/" + file, folder / file);
        ConsoleOptions options;
        options.consoleCode = "DEMO0001";
        options.codesGiven = true;
        if (setUp)
            setUp(options);
        sim = std::make_unique<ConsoleSim>(options, DeviceStreamLayout::Read(folder / kDevice));
        sim->Start();
        device = sim->SlavePath();
        if (line == Line::HungUp)
            sim->Server().HangUp();
        if (line == Line::Missing)
            device = folder / "ttyUSB7";
        if (line == Line::Held)
            holder.Open(device);
    }

    // dravina with `args` and the port, with no display of any kind to fall back on.
    ProgramRun Dravina(std::vector<std::string> args, RunSetting setting = {}) const {
        args.insert(args.begin(), DRAVINA_PATH);
        args.push_back("--port");
        args.push_back("COM1=" + device);
        setting.folder = folder.Path();
        setting.unset = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
        // Qt names every plugin it loads: a window system's would show.
        setting.set = {{"QT_DEBUG_PLUGINS", "1"}};
        return RunProgram(args, setting);
    }

    TempFolder folder;
    std::unique_ptr<ConsoleSim> sim;
    std::string device;
    platform::SerialPort holder;

private:
    Line line_;
};

QJsonObject Json(const std::string& text) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray(text.data(), static_cast<qsizetype>(text.size())), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError)
        << error.errorString().toStdString() << " in\n"
        << text;
    return document.object();
}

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
    std::vector<std::string> set;
    for (const QJsonValue& code : codes)
        if (code["state"] == "ERROR")
            set.push_back(S(code["code"]));
    return set;
}

struct CommandRow {
    const char* name;
    std::vector<std::string> args;
    std::function<void(ConsoleOptions&)> ecu;
    Station::Line line;
    int status;
    // The message the failure names; none for a success or a failure of our own words.
    std::optional<int> message;
    // Further checks of what it printed, with the stand-in ECU after the run.
    std::function<void(const ProgramRun&, const QJsonObject&, Station&)> check = {};
};

TEST(HeadlessCommand, CommandsAgainstEcuStates) {
    using Line = Station::Line;
    auto fault = [](auto set) { return std::function<void(ConsoleOptions&)>(set); };
    const std::vector<std::string> kSetFlags = {"P0118", "P0119", "P1501", "P1231"};
    const std::vector<CommandRow> table = {
        {"identify", {"identify", "--json"}, {}, Line::Served, 0, {},
         [](const ProgramRun&, const QJsonObject& j, Station& s) {
             EXPECT_EQ(S(j["calibration_code"]), "CAL00001");
             EXPECT_EQ(S(j["console_code"]), "DEMO0001");
             EXPECT_EQ(S(j["third_code"]), "VER00001");
             EXPECT_EQ(S(j["console_device_file"]), s.folder / kDevice);
             EXPECT_EQ(S(j["device"]), s.device);
         }},
        {"identify as text", {"identify"}, {}, Line::Served, 0, {},
         [](const ProgramRun& r, const QJsonObject&, Station& s) {
             EXPECT_TRUE(Has(r.out, "Console code:")) << r.out;
             EXPECT_TRUE(Has(r.out, "DEMO0001")) << r.out;
             EXPECT_TRUE(Has(r.out, s.folder / kDevice)) << r.out;
         }},
        {"identify of an ECU without a device file here", {"identify", "--json"},
         fault([](ConsoleOptions& o) { o.consoleCode = "OTHER001"; }), Line::Served, 0, {},
         [](const ProgramRun&, const QJsonObject& j, Station&) {
             EXPECT_EQ(S(j["console_code"]), "OTHER001");
             EXPECT_TRUE(j["console_device_file"].isNull());
         }},
        {"diagnostics", {"diagnostics", "--json"}, {}, Line::Served, 0, {},
         [&](const ProgramRun&, const QJsonObject& j, Station&) {
             ASSERT_EQ(j["codes"].toArray().size(), 21);
             EXPECT_EQ(Errors(j["codes"].toArray()), kSetFlags);
             EXPECT_FALSE(j.contains("codes_after_clear"));
         }},
        {"diagnostics as text", {"diagnostics"}, {}, Line::Served, 0, {},
         [](const ProgramRun& r, const QJsonObject&, Station&) {
             EXPECT_TRUE(Has(r.out, "P0118   ERROR  Engine temperature sensor: signal high"))
                 << r.out;
             EXPECT_TRUE(Has(r.out, "P0105   OK")) << r.out;
         }},
        {"diagnostics --clear", {"diagnostics", "--clear", "--json"}, {}, Line::Served, 0, {},
         [&](const ProgramRun&, const QJsonObject& j, Station& s) {
             EXPECT_EQ(Errors(j["codes"].toArray()), kSetFlags);
             EXPECT_EQ(j["codes_after_clear"].toArray().size(), 21);
             EXPECT_TRUE(Errors(j["codes_after_clear"].toArray()).empty());
             EXPECT_EQ(s.sim->Ecu().ReadMemory(0x20008, 16), std::vector<std::uint8_t>(16, 0));
         }},
        {"eol read", {"eol", "read", "--json"}, {}, Line::Served, 0, {},
         [](const ProgramRun&, const QJsonObject& j, Station&) {
             const QJsonObject f = j["fields"].toObject();
             EXPECT_EQ(S(f["frame_number"]["text"]), "ZDMVA12B0CB004711");
             EXPECT_EQ(f["throttle_min"]["raw"].toInt(), 26);
             EXPECT_EQ(S(f["co_min_0"]["text"]), "1.000");
             EXPECT_EQ(f["date"]["year"].toInt(), 2003);
             EXPECT_EQ(j["hour_meter"]["minutes"].toInt(), 1234 * 60 + 56);
         }},
        {"live", {"live", "--seconds", "0.5", "--json"}, {}, Line::Served, 0, {},
         [](const ProgramRun&, const QJsonObject& j, Station&) {
             const QJsonArray frames = j["frames"].toArray();
             EXPECT_GE(frames.size(), 5);
             EXPECT_EQ(j["frames_accepted"].toInt(), frames.size());
             EXPECT_EQ(j["quantities"].toArray().size(), 12);
             EXPECT_EQ(S(j["quantities"][0]["name"]), "Engine speed");
             for (const QJsonValue& frame : frames)
                 EXPECT_EQ(frame["values"].toArray().size(), 12);
         }},
        {"record", {"record", "--seconds", "0.5", "--json"}, {}, Line::Served, 0, {},
         [](const ProgramRun&, const QJsonObject& j, Station& s) {
             const std::string tut = S(j["tut"]);
             EXPECT_EQ(std::filesystem::path(tut).parent_path(),
                       std::filesystem::canonical(s.folder / "DatiCons"));
             EXPECT_TRUE(std::filesystem::exists(tut));
             EXPECT_TRUE(std::filesystem::exists(S(j["med"])));
             EXPECT_FALSE(std::filesystem::exists(s.folder / "C_Cns.cfg"));
         }},
        // The ECU does not answer the presence check.
        {"identify, no presence", {"identify", "--json"},
         fault([](ConsoleOptions& o) { o.faults.noAnswer = "?"; }), Line::Served, 1, 40},
        {"diagnostics, no presence", {"diagnostics", "--json"},
         fault([](ConsoleOptions& o) { o.faults.noAnswer = "?"; }), Line::Served, 1, 40},
        {"live, no presence", {"live", "--seconds", "1", "--json"},
         fault([](ConsoleOptions& o) { o.faults.noAnswer = "?"; }), Line::Served, 1, 40},
        {"identify, no console code", {"identify", "--json"},
         fault([](ConsoleOptions& o) { o.faults.noAnswer = "Q"; }), Line::Served, 1, 42},
        // Block reads whose checksum never closes.
        {"diagnostics, bad block reads", {"diagnostics", "--json"},
         fault([](ConsoleOptions& o) { o.faults.badChecksumFor = "R"; }), Line::Served, 1, 111},
        {"eol read, bad block reads", {"eol", "read", "--json"},
         fault([](ConsoleOptions& o) { o.faults.badChecksumFor = "R"; }), Line::Served, 1, 111},
        {"diagnostics --clear, write refused", {"diagnostics", "--clear", "--json"},
         fault([](ConsoleOptions& o) { o.faults.nakFor = "W"; }), Line::Served, 1, 111,
         [&](const ProgramRun&, const QJsonObject& j, Station&) {
             // What was read before the clear failed is still reported.
             EXPECT_EQ(Errors(j["codes"].toArray()), kSetFlags);
             EXPECT_FALSE(j.contains("codes_after_clear"));
         }},
        {"live, stream stalls", {"live", "--seconds", "5", "--json"},
         fault([](ConsoleOptions& o) { o.faults.stallAfter = 3; }), Line::Served, 1, 41},
        {"record, line closed mid-stream", {"record", "--seconds", "5", "--json"},
         fault([](ConsoleOptions& o) { o.faults.closeAfter = 5; }), Line::Served, 1, 41},
        // The device file is for another ECU: the stream's own check refuses it.
        {"live, another ECU", {"live", "--device", kDevice, "--seconds", "1", "--json"},
         fault([](ConsoleOptions& o) { o.consoleCode = "OTHER001"; }), Line::Served, 1, 42,
         [](const ProgramRun& r, const QJsonObject& j, Station&) {
             EXPECT_TRUE(Has(S(j["error"]["text"]), "OTHER001"));
             EXPECT_TRUE(Has(r.err, "OTHER001"));
         }},
        {"live, no device file for the ECU", {"live", "--seconds", "1", "--json"},
         fault([](ConsoleOptions& o) { o.consoleCode = "OTHER001"; }), Line::Served, 2, {},
         [](const ProgramRun& r, const QJsonObject&, Station&) {
             EXPECT_TRUE(Has(r.err, "No console device file for this console code")) << r.err;
         }},
        {"identify, no ECU", {"identify", "--json"}, {}, Line::Missing, 1, 38,
         [](const ProgramRun& r, const QJsonObject&, Station& s) {
             EXPECT_TRUE(Has(r.err, s.device + ": There is no such device")) << r.err;
         }},
        {"eol read, port held", {"eol", "read", "--json"}, {}, Line::Held, 1, 38,
         [](const ProgramRun& r, const QJsonObject&, Station& s) {
             EXPECT_TRUE(Has(r.err, s.device + ": ")) << r.err;
         }},
        {"diagnostics, line hung up", {"diagnostics", "--json"}, {}, Line::HungUp, 1, {}},
        {"eol write, missing file", {"eol", "write", "absent.json", "--json"}, {}, Line::Served,
         2, {}},
    };

    const MessageList english = English();
    std::vector<std::future<void>> runs;
    std::vector<ProgramRun> results(table.size());
    std::vector<std::unique_ptr<Station>> stations(table.size());
    for (std::size_t i = 0; i < table.size(); ++i)
        runs.push_back(std::async(std::launch::async, [&, i] {
            stations[i] = std::make_unique<Station>(table[i].ecu, table[i].line);
            results[i] = stations[i]->Dravina(table[i].args);
        }));
    for (auto& run : runs)
        run.get();

    for (std::size_t i = 0; i < table.size(); ++i) {
        const CommandRow& row = table[i];
        const ProgramRun& r = results[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(r.status, row.status) << r.err;
        EXPECT_FALSE(Has(r.err, "/platforms/")) << r.err;
        const bool json = Has(ArgsLine(row.args), "--json");
        QJsonObject j;
        if (json) {
            j = Json(r.out);
            EXPECT_EQ(j["ok"].toBool(), row.status == 0);
            if (row.status != 0)
                EXPECT_EQ(j["status"].toInt(), row.status);
        }
        if (row.message) {
            EXPECT_TRUE(Has(r.err, english.At(*row.message))) << r.err;
            EXPECT_TRUE(Has(r.err, "port COM1 (" + stations[i]->device + ")")) << r.err;
            if (json)
                EXPECT_EQ(j["error"]["message"].toInt(), *row.message);
        }
        if (row.status == 1 && !row.message)
            EXPECT_TRUE(Has(r.err, "dravina " + std::string(row.args[0]))) << r.err;
        if (row.check)
            row.check(r, j, *stations[i]);
    }
}

} // namespace
