// Every ECU-changing operation of both programs, run as a station runs them against the
// stand-in ECU, leaves exactly one production record, read back through `dravina history`.
#include "tests/e2e/Station.h"
#include "tests/flasher/GeneratedImage.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempFolder.h"
#include "tools/ecusim/ConsoleSim.h"
#include "tools/ecusim/DeviceStreamLayout.h"
#include "tools/ecusim/FlashSim.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace ecusim;
using namespace std::chrono_literals;

namespace {

// Base for the read-only fault in the eolWriteReadBackDiffers row, whose protected span starts at
// 0x00020800 + 8 = 0x00020808.
constexpr std::uint32_t kEndOfLine = 0x00020800;

// One run of one program, with the fault to stage and what its record must say. The rows below
// fill the members by position, so a new member has to go at the end, with a default, or every row
// must change with it.
struct RecordRow {
    const char* name;
    // dravina: the command's words; fessolt: the download's options after the file.
    bool flash;
    // For dravina these words come first and --port follows; for fessolt they go after --download,
    // the image and --port.
    std::vector<std::string> args;
    std::function<void(ConsoleOptions&)> console;
    std::function<void(FlashOptions&)> flashFaults;
    int status;
    // None: the command changes nothing and leaves no record.
    std::optional<std::string> operation;
    // Also decides whether failure_text must be empty, so "failed" and "interrupted" both demand a
    // text.
    std::string result = "ok";
    // Empty is itself an expectation: message_number must then be null in the record, not merely
    // unchecked.
    std::optional<int> message = {};
    // Runs last, after the fields common to all records have been compared. It gets the station so
    // that it can ask history again; image is an empty string for console rows.
    std::function<void(const QJsonObject&, const Station&, const std::string& image)> check = {};
    // A stop signal after this long.
    std::chrono::milliseconds signalAfter{0};
};

// GoogleTest finds this by its name and argument types and prints the row's name in failure
// messages, where it would otherwise dump the bytes of the struct.
void PrintTo(const RecordRow& row, std::ostream* out) {
    *out << row.name;
}

class Operations : public ::testing::TestWithParam<RecordRow> {};

TEST_P(Operations, LeaveExactlyOneRecordOfHowTheyEnded) {
    const RecordRow& row = GetParam();
    Station station;
    std::unique_ptr<ConsoleSim> console;
    std::unique_ptr<FlashSim> flash;
    std::string device, image;
    RunSetting setting;
    // With no delay in the row the setting keeps its defaults and the program ends by itself.
    if (row.signalAfter.count() > 0) {
        setting.signal = SIGTERM;
        setting.signalAfter = row.signalAfter;
    }
    ProgramRun run;
    if (row.flash) {
        // 0x4000 bytes make 512 blocks of 32 bytes. The block counts in the download rows rest on
        // this range, so changing it means working them out again.
        const GeneratedImage made = MakeGeneratedImage(station.folder.Path(), {{0x0, 0x4000}});
        ASSERT_FALSE(made.kpgPath.empty()) << "srec_cat failed";
        image = made.kpgPath;
        FlashOptions options;
        options.flashOut = station.folder / "flash.bin";
        if (row.flashFaults)
            row.flashFaults(options);
        flash = std::make_unique<FlashSim>(options);
        flash->Start();
        // The pseudo-terminal's path serves twice: COM1 is mapped to it on the command line, and
        // the record must name it as port_device.
        device = flash->SlavePath();
        std::vector<std::string> args = {"--download", image, "--port", "COM1=" + device};
        args.insert(args.end(), row.args.begin(), row.args.end());
        run = station.Run(FESSOLT_PATH, args, setting);
    } else {
        ConsoleOptions options;
        // The record of the identify row must give this code back as ecu_code_q.
        options.consoleCode = "DEMO0001";
        options.codesGiven = true;
        if (row.console)
            row.console(options);
        console = std::make_unique<ConsoleSim>(options,
                                               DeviceStreamLayout::Read(station.folder / kDevice));
        console->Start();
        device = console->SlavePath();
        WriteWholeFile(station.folder / "fields.json",
                       R"({"engine_number": "AM6-900001", "frame_number": "ZDM-77", "map_id": 9})");
        std::vector<std::string> args = row.args;
        args.insert(args.end(), {"--port", "COM1=" + device});
        run = station.Run(DRAVINA_PATH, args, setting);
    }
    EXPECT_EQ(run.status, row.status) << run.err;
    // The store took it: nothing on standard error about the record.
    EXPECT_THAT(run.err, ::testing::Not(::testing::HasSubstr("production record")));

    // Asked for after the program has ended, through a second run of dravina, so a record that
    // never left the first process would not be found.
    const std::vector<QJsonObject> records = station.History();
    // The remaining checks all need a record, so a command that changes nothing ends here.
    if (!row.operation) {
        EXPECT_TRUE(records.empty());
        return;
    }
    // Fatal on purpose: the next line takes the first element, which an empty list does not have.
    ASSERT_EQ(records.size(), 1u);
    const QJsonObject& r = records[0];
    EXPECT_EQ(S(r["operation"]), *row.operation);
    EXPECT_EQ(S(r["result"]), row.result);
    EXPECT_EQ(S(r["program"]), row.flash ? "fessolt" : "dravina");
    // The real device path is expected here, not the COM1 that the command line used.
    EXPECT_EQ(S(r["port_device"]), device);
    EXPECT_EQ(S(r["operator"]).empty(), false);
    EXPECT_EQ(S(r["station"]).empty(), false);
    // A UUID in its usual text form has 32 hex digits and 4 hyphens, together 36 characters;
    // braces around it would make 38.
    EXPECT_EQ(S(r["uuid"]).size(), 36u);
    // Zero is allowed, since a short run can round down to 0 ms.
    EXPECT_GE(r["duration_ms"].toInteger(), 0);
    if (row.message)
        EXPECT_EQ(r["message_number"].toInt(), *row.message);
    else
        EXPECT_TRUE(r["message_number"].isNull());
    // Holds in both directions: a run that ended well must carry no failure text, and one that did
    // not must carry some.
    EXPECT_EQ(S(r["failure_text"]).empty(), row.result == "ok");
    // The hash is worked out here from the file on disk, so the record has to describe the very
    // file that was downloaded.
    if (row.flash) {
        EXPECT_EQ(S(r["program_file"]), image);
        EXPECT_EQ(S(r["program_sha256"]), Sha256(image));
        EXPECT_EQ(S(r["cpu"]), "H8S2345");
    }
    if (row.check)
        row.check(r, station, image);
}

// Digs one field out of the eol_before or eol_after object, for its "text" or "raw" value. Qt
// turns a missing or null value into an empty object, so an absent field makes the comparison fail
// instead of crashing the test.
QJsonObject Field(const QJsonObject& record, const char* side, const char* key) {
    return record[side].toObject()[key].toObject();
}

// A {} in the place of a function means no fault or no extra check; in the place of the message
// number it means that the number must be null. A row may stop early and take the defaults for the
// rest.
const RecordRow kRows[] = {
    {"identify",
     false,
     {"identify"},
     {},
     {},
     0,
     "identify",
     "ok",
     {},
     [](const QJsonObject& r, const Station&, const std::string&) {
         EXPECT_EQ(S(r["ecu_code_d"]), "CAL00001");
         EXPECT_EQ(S(r["ecu_code_q"]), "DEMO0001");
         EXPECT_EQ(S(r["ecu_code_v"]), "VER00001");
     }},
    {"identifyNoPresence",
     false,
     {"identify"},
     [](ConsoleOptions& o) { o.faults.noAnswer = "?"; },
     {},
     1,
     "identify",
     "failed",
     40},
    {"eolWrite",
     false,
     {"eol", "write", "fields.json"},
     {},
     {},
     0,
     "eol_write",
     "ok",
     {},
     [](const QJsonObject& r, const Station& station, const std::string&) {
         // After a write that took, the numbers at the top of the record are the new ones, while
         // eol_before still keeps what the ECU held.
         EXPECT_EQ(S(r["engine_number"]), "AM6-900001");
         EXPECT_EQ(S(r["frame_number"]), "ZDM-77");
         EXPECT_EQ(S(Field(r, "eol_before", "engine_number")["text"]), "AM6-3344521");
         EXPECT_EQ(S(Field(r, "eol_after", "engine_number")["text"]), "AM6-900001");
         EXPECT_EQ(Field(r, "eol_before", "map_id")["raw"].toInt(), 258);
         EXPECT_EQ(Field(r, "eol_after", "map_id")["raw"].toInt(), 9);
         // Found by its engine number, and only it.
         const auto found = station.History({"--engine", "AM6-900001"});
         ASSERT_EQ(found.size(), 1u);
         // The same uuid shows that the search gave back this record and not a second one with the
         // same number.
         EXPECT_EQ(found[0]["uuid"], r["uuid"]);
         EXPECT_TRUE(station.History({"--engine", "AM6-3344521"}).empty());
     }},
    {"eolWriteReadBackDiffers",
     false,
     {"eol", "write", "fields.json"},
     [](ConsoleOptions& o) {
         // The span covers the frame number and leaves the engine number writable, so a single
         // write changes one field and not the other. Reading back is the only way the program can
         // notice it.
         o.faults.readOnly = {{kEndOfLine + 8, 20}};
     },
     {},
     1,
     "eol_write",
     "failed",
     215,
     [](const QJsonObject& r, const Station&, const std::string&) {
         // What the ECU kept, not what was sent.
         EXPECT_EQ(S(Field(r, "eol_after", "frame_number")["text"]), "ZDMVA12B0CB004711");
         EXPECT_EQ(S(r["frame_number"]), "ZDMVA12B0CB004711");
         EXPECT_EQ(S(r["engine_number"]), "AM6-900001");
         // The text has to name the field that differs, so that the operator knows which one to
         // look at.
         EXPECT_THAT(S(r["failure_text"]), ::testing::HasSubstr("Frame number"));
     }},
    {"eolWriteEcuGoesSilent",
     false,
     {"eol", "write", "fields.json"},
     [](ConsoleOptions& o) { o.faults.noAnswer = "W"; },
     {},
     1,
     "eol_write",
     "failed",
     111,
     [](const QJsonObject& r, const Station&, const std::string&) {
         // The old fields were read before the write was tried, so they are in the record although
         // the write failed.
         EXPECT_EQ(S(Field(r, "eol_before", "engine_number")["text"]), "AM6-3344521");
         // The ECU never said it took the block: no after, and the numbers it had.
         EXPECT_TRUE(r["eol_after"].isNull());
         EXPECT_EQ(S(r["engine_number"]), "AM6-3344521");
     }},
    {"troubleCodesClear", false, {"diagnostics", "--clear"}, {}, {}, 0, "trouble_codes_clear"},
    {"troubleCodesRead", false, {"diagnostics"}, {}, {}, 0, std::nullopt},
    {"eolRead", false, {"eol", "read"}, {}, {}, 0, std::nullopt},
    {"download",
     true,
     {"--quiet"},
     {},
     {},
     0,
     "download",
     "ok",
     {},
     [](const QJsonObject& r, const Station& station, const std::string&) {
         EXPECT_TRUE(std::filesystem::exists(station.folder / "flash.bin"));
         EXPECT_EQ(S(r["flash_state"]), "programmed");
         // 16 KiB less the generated image's blank run of 4 blocks.
         EXPECT_EQ(r["blocks_done"].toInt(), 508);
         EXPECT_EQ(r["blocks_total"].toInt(), 508);
         EXPECT_TRUE(r["failed_block_address"].isNull());
         // A CRC-32 is 4 bytes, so 8 hex digits; a value with leading zeros must keep them to
         // pass.
         EXPECT_EQ(S(r["image_crc32"]).size(), 8u);
     }},
    {"downloadBlockRefused",
     true,
     {"--quiet"},
     {},
     [](FlashOptions& o) { o.faults.refuseF1.insert(0x800); },
     3,
     "download",
     "failed",
     16,
     [](const QJsonObject& r, const Station& station, const std::string&) {
         // The text listing says what the flash was left with.
         EXPECT_THAT(station.Run(DRAVINA_PATH, {"history"}).out,
                     ::testing::HasSubstr("Retry. [flash erased, 60 of 508 blocks]\n"));
         EXPECT_EQ(S(r["failure_text"]), "Error 0x0006: Error downloading user program. Retry.");
         EXPECT_EQ(S(r["failure_detail"]), "Block 000800: The kernel refused it with F1");
         EXPECT_EQ(S(r["flash_state"]), "erased");
         // 0x800 / 32 = 64 blocks lie below the refused one, and 4 of them are blank and not
         // counted, which gives 60. That is the same 60 that the text listing shows above.
         EXPECT_EQ(r["blocks_done"].toInt(), 0x800 / 32 - 4);
         // The address of the block that was refused, not of the last one that went well.
         EXPECT_EQ(r["failed_block_address"].toInt(), 0x800);
     }},
    {"downloadLineClosed",
     true,
     {"--quiet"},
     {},
     [](FlashOptions& o) { o.faults.closeAfter = 40; },
     3,
     "download",
     "failed",
     16,
     [](const QJsonObject& r, const Station&, const std::string&) {
         // The line closes after 40 blocks. With the 4 blank ones skipped on the way, the next
         // block is number 44, and 44 * 32 = 0x580.
         EXPECT_THAT(S(r["failure_detail"]),
                     ::testing::StartsWith("Block 000580: The line hung up"));
         EXPECT_EQ(S(r["flash_state"]), "erased");
         EXPECT_EQ(r["blocks_done"].toInt(), 40);
     }},
    {"downloadStopped",
     true,
     {"--quiet"},
     {},
     [](FlashOptions& o) { o.baudPace = true; },
     1,
     "download",
     "interrupted",
     18,
     [](const QJsonObject& r, const Station&, const std::string&) {
         // Without the pacing the download could be over before the SIGTERM that comes after 1500
         // ms; with it the signal lands early in the run.
         EXPECT_EQ(S(r["failure_text"]), "Download interrupted by a stop signal");
         // Stopped in the kernel's transfer: the flash was not reached.
         EXPECT_EQ(S(r["flash_state"]), "untouched");
         EXPECT_EQ(r["blocks_done"].toInt(), 0);
     },
     1500ms},
};

// The row's name becomes part of the test's name, so it must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Rows, Operations, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

// Two stores, each away for a while: a record waits in its own store's queue and reaches that
// store once, never the other one; the command says so and goes on.
TEST(ProductionQueue, ARecordWaitsForItsOwnStoreAndArrivesThereOnce) {
    Station station;
    ConsoleOptions options;
    options.consoleCode = "DEMO0001";
    options.codesGiven = true;
    ConsoleSim sim(options, DeviceStreamLayout::Read(station.folder / kDevice));
    sim.Start();
    // A regular file where a store's folder should be keeps that store away, under its own name.
    const std::string line = station.folder / "line", bench = station.folder / "bench";
    const std::string lineStore = line + "/p.sqlite", benchStore = bench + "/p.sqlite";
    // The steps build on one another and their order matters. waiting counts records for the
    // step's own store alone: benchMeanwhile reports 0 though the line already has one queued.
    // sent leaves out the run's own record: lineBack stores its own and sends the 2 that waited.
    // The last step expects 0 sent, which shows that the queue was emptied and nothing goes twice.
    const struct {
        const char* what;
        std::string store;
        bool lineUp, benchUp;
        const char* kept;
        int waiting, sent;
    } steps[] = {
        {"lineAway", lineStore, false, true, "queued", 1, 0},
        {"benchMeanwhile", benchStore, false, true, "stored", 0, 0},
        {"benchAwayToo", benchStore, false, false, "queued", 1, 0},
        {"lineAwayAgain", lineStore, false, false, "queued", 2, 0},
        {"lineBack", lineStore, true, false, "stored", 0, 2},
        {"benchBack", benchStore, true, true, "stored", 0, 1},
        {"lineAgain", lineStore, true, true, "stored", 0, 0},
    };
    // The uuids of the records made for each store, whether they were stored at once or queued.
    std::map<std::string, std::vector<std::string>> made;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        // Both folders are put in the wanted state before each run, whatever state the last step
        // left. A folder that stays away is a plain file by then, so it is not renamed again and
        // the one set aside is not overwritten.
        for (const auto& [folder, up] : {std::pair{line, step.lineUp}, {bench, step.benchUp}}) {
            // Away: the folder set aside, a file in its place; back: the folder as it was.
            const std::string aside = folder + ".aside";
            if (std::filesystem::is_directory(folder))
                std::filesystem::rename(folder, aside);
            // Takes away the file left by an earlier step. When the folder was just renamed, or
            // never existed, there is nothing to remove and the call merely returns false.
            std::filesystem::remove(folder);
            if (!up)
                WriteWholeFile(folder, "");
            else if (std::filesystem::exists(aside))
                std::filesystem::rename(aside, folder);
            else
                std::filesystem::create_directories(folder);
        }
        const ProgramRun run =
            station.Run(DRAVINA_PATH, {"identify", "--json", "--port", "COM1=" + sim.SlavePath(),
                                       "--record-db", step.store});
        // A store that is away does not fail the command: identify did its work and the record is
        // kept in the queue.
        EXPECT_EQ(run.status, 0) << run.err;
        const QJsonObject kept = Json(run.out)["production_record"].toObject();
        EXPECT_EQ(S(kept["kept"]), step.kept);
        EXPECT_EQ(kept["waiting"].toInt(), step.waiting);
        EXPECT_EQ(kept["sent_from_queue"].toInt(), step.sent);
        // No step has records both waiting and sent, so one branch is enough for each. When
        // neither applies, standard error must be completely empty.
        if (step.waiting > 0)
            EXPECT_THAT(run.err,
                        ::testing::HasSubstr("dravina identify: The production record waits in the "
                                             "queue: the store did not take it: " +
                                             step.store));
        else if (step.sent > 0)
            EXPECT_THAT(run.err, ::testing::HasSubstr("Production records sent from the queue: " +
                                                      std::to_string(step.sent) + "\n"));
        else
            EXPECT_EQ(run.err, "");
        made[step.store].push_back(S(kept["uuid"]));
        // The two stores have different numbers waiting here, 2 and 1, so a count given for the
        // wrong store would show.
        if (std::string(step.what) == "lineAwayAgain") {
            // history says, per store, how many wait for it.
            const ProgramRun history = station.Run(DRAVINA_PATH, {"history"});
            EXPECT_EQ(history.status, 0) << history.err;
            for (const auto& [store, count] : {std::pair{lineStore, 2}, {benchStore, 1}})
                EXPECT_THAT(history.err,
                            ::testing::HasSubstr("Production records waiting: " +
                                                 std::to_string(count) + " for " + store + " ("));
        }
    }
    for (const std::string& store : {lineStore, benchStore}) {
        SCOPED_TRACE(store);
        std::vector<std::string> held;
        // The last step left both folders in place, so each store can be read directly.
        for (const QJsonObject& record : station.History({"--record-db", store})) {
            held.push_back(S(record["uuid"]));
            EXPECT_EQ(S(record["result"]), "ok");
            EXPECT_EQ(S(record["ecu_code_q"]), "DEMO0001");
        }
        // The order is free, but each uuid must be there exactly once: a lost, doubled or
        // misdirected record fails. The steps make 4 records for the line and 3 for the bench.
        EXPECT_THAT(held, ::testing::UnorderedElementsAreArray(made[store]));
    }
}

// The one queue of every store that older versions kept names no store: it is sent nowhere,
// left as it is, and every command says so.
TEST(ProductionQueue, AnOlderVersionsSharedQueueIsLeftAloneAndReported) {
    Station station;
    ConsoleOptions options;
    options.consoleCode = "DEMO0001";
    options.codesGiven = true;
    ConsoleSim sim(options, DeviceStreamLayout::Read(station.folder / kDevice));
    sim.Start();
    // Put in place before the first run, so the program meets the file as if it had been there all
    // along.
    const std::string shared = station.folder / "data/dravina/production-queue.jsonl";
    std::filesystem::create_directories(station.folder / "data/dravina");
    // One JSON object on one line with its line end, hence the count of 1 in both messages below.
    const std::string old =
        R"({"uuid":"0b8a3c1e-0000-4000-8000-000000000001","recorded_at":"2026-12-01T08:00:00.000Z",)"
        R"("station":"EOL-1","operator":"op","program":"dravina","program_version":"1.0.0.0",)"
        R"("operation":"eol_write","result":"ok","duration_ms":5})"
        "\n";
    WriteWholeFile(shared, old);
    const ProgramRun run =
        station.Run(DRAVINA_PATH, {"identify", "--json", "--port", "COM1=" + sim.SlavePath()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.err, ::testing::HasSubstr("dravina identify: 1 production records of an older "
                                              "version wait in " +
                                              shared +
                                              ", which does not name their store; left "
                                              "there\n"));
    // Compared as a whole, so adding to the file, rewriting it or emptying it would all fail.
    EXPECT_EQ(ReadWholeFile(shared), old);
    const auto records = station.History();
    // The queued eol_write must not turn up in the default store either; the one record there is
    // that of the identify just run.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(S(records[0]["operation"]), "identify");
    const ProgramRun history = station.Run(DRAVINA_PATH, {"history"});
    EXPECT_THAT(history.err, ::testing::HasSubstr("Production records waiting: 1 for a store it "
                                                  "does not name (" +
                                                  shared + ")"));
}

// What history prints a person and a spreadsheet, and how it refuses.
TEST(ProductionHistory, PrintsTextAndCsvAndRefusesAStoreItCannotUse) {
    Station station;
    const std::string json =
        station.Run(DRAVINA_PATH, {"history", "--json"}).out; // an empty store is made
    EXPECT_EQ(Json(json)["count"].toInt(), 0);

    ConsoleOptions options;
    options.consoleCode = "DEMO0001";
    options.codesGiven = true;
    ConsoleSim sim(options, DeviceStreamLayout::Read(station.folder / kDevice));
    sim.Start();
    // The value holds a comma and quotes, the characters that break a CSV line unless the field is
    // quoted.
    WriteWholeFile(station.folder / "fields.json", R"({"engine_number": "E, \"quoted\""})");
    // Fatal, because the listings below have nothing to show without this record.
    ASSERT_EQ(
        station
            .Run(DRAVINA_PATH, {"eol", "write", "fields.json", "--port", "COM1=" + sim.SlavePath()})
            .status,
        0);

    const ProgramRun text = station.Run(DRAVINA_PATH, {"history"});
    EXPECT_EQ(text.status, 0);
    EXPECT_THAT(text.out, ::testing::HasSubstr("eol_write"));
    EXPECT_THAT(text.out, ::testing::HasSubstr("E, \"quoted\""));

    const ProgramRun csv = station.Run(DRAVINA_PATH, {"history", "--csv", "--since", "2000-01-01"});
    EXPECT_EQ(csv.status, 0);
    ASSERT_THAT(csv.out, ::testing::StartsWith("uuid,recorded_at,station,operator,"));
    // In CSV the whole field is put in quotes and each quote inside it is doubled, so E, "quoted"
    // comes out as "E, ""quoted""".
    EXPECT_THAT(csv.out, ::testing::HasSubstr(",\"E, \"\"quoted\"\"\","));
    // The heading and one record, each with its line end.
    EXPECT_EQ(std::count(csv.out.begin(), csv.out.end(), '\n'), 2);

    // No record is that new, and the text listing then comes down to a single line.
    const ProgramRun none = station.Run(DRAVINA_PATH, {"history", "--since", "2999-01-01"});
    EXPECT_EQ(std::count(none.out.begin(), none.out.end(), '\n'), 1);

    // A regular file where the store's folder should be, so nothing can be opened below it.
    WriteWholeFile(station.folder / "blocked", "");
    const ProgramRun away =
        station.Run(DRAVINA_PATH, {"history", "--record-db", station.folder / "blocked/p.sqlite"});
    EXPECT_EQ(away.status, 1);
    // The / binds tighter than the +, so the path is joined first and then put after the program's
    // name.
    EXPECT_THAT(away.err, ::testing::StartsWith("dravina history: " + station.folder / "blocked"));
    // Reading never makes a store.
    const ProgramRun typo = station.Run(DRAVINA_PATH, {"history", "--record-db", "typo.sqlite"});
    EXPECT_EQ(typo.status, 1);
    EXPECT_THAT(typo.err, ::testing::HasSubstr(
                              "dravina history: typo.sqlite: there is no such production store"));
    // The relative name would have been created in the station's folder, so that is where to look.
    EXPECT_FALSE(std::filesystem::exists(station.folder / "typo.sqlite"));

    // The misspelt setting stays in place for the run after this one too, so the checks that need
    // a working configuration have to come before it.
    std::filesystem::create_directories(station.folder / "config/dravina");
    WriteWholeFile(station.folder / "config/dravina/production.conf", "PRODUCTON_DB=x\n");
    const ProgramRun broken = station.Run(DRAVINA_PATH, {"history"});
    // Exit status 2 stands for a setting or a command line to be corrected, while 1 above was for
    // a store that could not be used.
    EXPECT_EQ(broken.status, 2);
    EXPECT_THAT(broken.err, ::testing::HasSubstr("line 1: unknown setting PRODUCTON_DB"));

    // The faulty configuration is still there, yet the complaint about the options must appear.
    const ProgramRun mixed =
        station.Run(DRAVINA_PATH, {"history", "--engine", "1", "--frame", "2"});
    EXPECT_EQ(mixed.status, 2);
    EXPECT_THAT(mixed.err,
                ::testing::HasSubstr("history takes one of --engine, --frame and --since"));
}

} // namespace
