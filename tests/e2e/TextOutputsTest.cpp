// What `dravina eol` and `dravina history` print of the ECU's text fields, run as a station runs
// them against the stand-in ECU: control characters escaped, spreadsheet formulas disarmed, and
// a write that changes nothing left undone.
#include "tests/e2e/Station.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempFolder.h"
#include "tools/ecusim/ConsoleSim.h"
#include "tools/ecusim/DeviceStreamLayout.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace ecusim;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

constexpr std::uint32_t kEndOfLine = 0x00020800;

// The station's folder with the stand-in ECU on a pseudo-terminal; `pokes` set its memory.
class Bench {
public:
    explicit Bench(
        const std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>>& pokes = {}) {
        ConsoleOptions options;
        options.consoleCode = "DEMO0001";
        options.codesGiven = true;
        sim = std::make_unique<ConsoleSim>(options,
                                           DeviceStreamLayout::Read(station.folder / kDevice));
        for (const auto& [address, bytes] : pokes)
            sim->Ecu().WriteMemory(address, bytes);
        sim->Start();
    }

    ProgramRun Dravina(std::vector<std::string> args) const {
        args.insert(args.end(), {"--port", "COM1=" + sim->SlavePath()});
        return station.Run(DRAVINA_PATH, args);
    }
    ProgramRun Write(const std::string& json, std::vector<std::string> more = {}) const {
        WriteWholeFile(station.folder / "fields.json", json);
        std::vector<std::string> args = {"eol", "write", "fields.json"};
        args.insert(args.end(), more.begin(), more.end());
        return Dravina(args);
    }

    Station station;
    std::unique_ptr<ConsoleSim> sim;
};

// A number field of the block: the text and NUL bytes up to 20.
std::vector<std::uint8_t> Field(const std::string& text) {
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    bytes.resize(20, 0x00);
    return bytes;
}

bool HasControl(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u < 0x20 && c != '\n' && c != '\r') || u == 0x7F;
    });
}

// The rows of a CSV text as RFC 4180 reads them.
std::vector<std::vector<std::string>> CsvRows(const std::string& text) {
    std::vector<std::vector<std::string>> rows(1);
    std::string cell;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
                cell += text[++i];
            else if (c == '"')
                quoted = false;
            else
                cell += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            rows.back().push_back(cell);
            cell.clear();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            rows.back().push_back(cell);
            cell.clear();
            rows.emplace_back();
            ++i;
        } else {
            cell += c;
        }
    }
    rows.pop_back();
    return rows;
}

struct UnchangedCase {
    const char* what;
    const char* json;
};

class NothingToChange : public ::testing::TestWithParam<UnchangedCase> {};

// The sample ECU holds these values already: nothing goes to it and no record is left.
TEST_P(NothingToChange, AFileThatChangesNothingWritesNothingAndLeavesNoRecord) {
    Bench bench;
    const auto before = bench.sim->Ecu().ReadMemory(kEndOfLine, 60);
    const ProgramRun text = bench.Write(GetParam().json);
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_THAT(text.out, HasSubstr("nothing to change\n"));
    const ProgramRun json = bench.Write(GetParam().json, {"--json"});
    EXPECT_EQ(json.status, 0) << json.err;
    const QJsonObject j = Json(json.out);
    EXPECT_TRUE(j["ok"].toBool());
    EXPECT_TRUE(j["changed"].toArray().isEmpty());
    EXPECT_TRUE(j["written"].isNull());
    EXPECT_EQ(S(j["before"].toObject()["map_id"].toObject()["text"]), "258");
    EXPECT_EQ(bench.sim->Ecu().FrameCount('W'), 0);
    EXPECT_EQ(bench.sim->Ecu().ReadMemory(kEndOfLine, 60), before);
    EXPECT_TRUE(bench.station.History().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, NothingToChange,
    ::testing::Values(UnchangedCase{"empty", "{}"},
                      UnchangedCase{"sameValues",
                                    R"({"map_id": 258, "frame_number": "ZDMVA12B0CB004711",
                                        "engine_number": {"text": "AM6-3344521"},
                                        "throttle_min": 26, "date": "2003-05-15"})"},
                      // 1.0 is raw 128 on the CO scale, the byte the ECU holds.
                      UnchangedCase{"sameRaw", R"({"co_min_1": 1.0, "co_min_0": {"raw": 128}})"}),
    [](const auto& info) { return std::string(info.param.what); });

// An ECU whose numbers hold control characters: every listing shows them escaped, never raw.
TEST(TextOutputs, ControlCharactersFromTheEcuAreShownEscapedInEveryOutput) {
    Bench bench({{kEndOfLine + 8, Field("ZD\x1B[31mX")}, {kEndOfLine + 28, Field("E\x07\t1")}});

    const ProgramRun read = bench.Dravina({"eol", "read"});
    EXPECT_EQ(read.status, 0) << read.err;
    EXPECT_FALSE(HasControl(read.out)) << read.out;
    EXPECT_THAT(read.out, HasSubstr("ZD\\x1B[31mX\n"));
    EXPECT_THAT(read.out, HasSubstr("E\\x07\\x091\n"));
    // JSON carries the text itself, in its own escapes.
    const ProgramRun readJson = bench.Dravina({"eol", "read", "--json"});
    EXPECT_FALSE(HasControl(readJson.out)) << readJson.out;
    EXPECT_EQ(S(Json(readJson.out)["fields"].toObject()["frame_number"].toObject()["text"]),
              "ZD\x1B[31mX");

    // A write of another field records the numbers the ECU holds.
    const ProgramRun write = bench.Write(R"({"map_id": 9})");
    EXPECT_EQ(write.status, 0) << write.err;
    EXPECT_FALSE(HasControl(write.out)) << write.out;
    EXPECT_THAT(write.out, HasSubstr("ZD\\x1B[31mX\n"));

    const ProgramRun history = bench.station.Run(DRAVINA_PATH, {"history"});
    EXPECT_EQ(history.status, 0) << history.err;
    EXPECT_FALSE(HasControl(history.out)) << history.out;
    EXPECT_THAT(history.out, HasSubstr("E\\x07\\x091"));
    EXPECT_THAT(history.out, HasSubstr("ZD\\x1B[31mX"));

    const ProgramRun csv = bench.station.Run(DRAVINA_PATH, {"history", "--csv"});
    EXPECT_EQ(csv.status, 0) << csv.err;
    EXPECT_FALSE(HasControl(csv.out)) << csv.out;
    const auto rows = CsvRows(csv.out);
    ASSERT_EQ(rows.size(), 2u);
    const auto column = [&](const std::string& name) {
        const auto at = std::find(rows[0].begin(), rows[0].end(), name);
        EXPECT_NE(at, rows[0].end()) << name;
        return static_cast<std::size_t>(at - rows[0].begin());
    };
    EXPECT_EQ(rows[1][column("frame_number")], "ZD\\x1B[31mX");
    EXPECT_EQ(rows[1][column("engine_number")], "E\\x07\\x091");
}

// Cells a spreadsheet would run as formulas come with a leading apostrophe; others as they are.
TEST(TextOutputs, HistoryCsvNeutralisesCellsThatWouldStartAFormula) {
    Bench bench;
    const std::map<std::string, std::string> cells = {
        {"=1+2", "'=1+2"},         {"+A1", "'+A1"},        {"-5", "'-5"},
        {"@SUM(A1)", "'@SUM(A1)"}, {"AM6-1=2", "AM6-1=2"}, {"'quoted", "'quoted"},
    };
    for (const auto& [engine, cell] : cells)
        ASSERT_EQ(bench.Write(R"({"engine_number": ")" + engine + R"("})").status, 0) << engine;

    const ProgramRun csv = bench.station.Run(DRAVINA_PATH, {"history", "--csv"});
    EXPECT_EQ(csv.status, 0) << csv.err;
    const auto rows = CsvRows(csv.out);
    ASSERT_EQ(rows.size(), cells.size() + 1);
    const auto at = std::find(rows[0].begin(), rows[0].end(), "engine_number");
    ASSERT_NE(at, rows[0].end());
    const auto column = static_cast<std::size_t>(at - rows[0].begin());
    std::vector<std::string> got, expected;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        ASSERT_EQ(rows[r].size(), rows[0].size());
        got.push_back(rows[r][column]);
    }
    for (const auto& [engine, cell] : cells)
        expected.push_back(cell);
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
    // A cell of JSON starts with its brace and stays as it is.
    const auto before = std::find(rows[0].begin(), rows[0].end(), "eol_before");
    ASSERT_NE(before, rows[0].end());
    EXPECT_EQ(rows[1][static_cast<std::size_t>(before - rows[0].begin())].front(), '{');
    // The text listing is for a person: the numbers as they are.
    EXPECT_THAT(bench.station.Run(DRAVINA_PATH, {"history"}).out, HasSubstr("=1+2 "));
}

} // namespace
