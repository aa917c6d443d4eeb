// The production record against what a station meets: a kill in the middle of an operation, a
// store and a queue that cannot be written, a store held locked, links planted in the data folder.
#include "tests/e2e/Station.h"
#include "tests/flasher/GeneratedImage.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempFolder.h"
#include "tools/ecusim/ConsoleSim.h"
#include "tools/ecusim/DeviceStreamLayout.h"
#include "tools/ecusim/FlashSim.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace ecusim;
using namespace std::chrono_literals;
using ::testing::HasSubstr;

namespace {

constexpr const char* kSuccess = "DownLoad Completato con successo!!!";

// One program run against a stand-in ECU of its kind, in a station of its own.
class Rig {
public:
    explicit Rig(bool flash, int consolePace = 0) {
        if (flash) {
            const GeneratedImage made = MakeGeneratedImage(station.folder.Path(), {{0x0, 0x4000}});
            image = made.kpgPath;
            FlashOptions options;
            options.flashOut = station.folder / "flash.bin";
            options.baudPace = true;
            flashSim = std::make_unique<FlashSim>(options);
            flashSim->Start();
            device = flashSim->SlavePath();
        } else {
            ConsoleOptions options;
            options.consoleCode = "DEMO0001";
            options.codesGiven = true;
            options.paceRate = consolePace;
            consoleSim = std::make_unique<ConsoleSim>(
                options, DeviceStreamLayout::Read(station.folder / kDevice));
            consoleSim->Start();
            device = consoleSim->SlavePath();
        }
        WriteWholeFile(station.folder / "fields.json", R"({"engine_number": "AM6-900001"})");
    }

    // `words` of dravina, or fessolt's download with `words` after it.
    ProgramRun Run(std::vector<std::string> words, RunSetting setting = {}) const {
        if (flashSim) {
            std::vector<std::string> args = {"--download", image, "--port", "COM1=" + device};
            args.insert(args.end(), words.begin(), words.end());
            return station.Run(FESSOLT_PATH, args, setting);
        }
        words.insert(words.end(), {"--port", "COM1=" + device});
        return station.Run(DRAVINA_PATH, words, setting);
    }

    Station station;
    std::string image, device;
    std::unique_ptr<FlashSim> flashSim;
    std::unique_ptr<ConsoleSim> consoleSim;
};

// The queue files of the station's data folder.
std::vector<std::string> QueueFiles(const Station& station) {
    std::vector<std::string> files;
    std::error_code none;
    for (const auto& entry :
         std::filesystem::directory_iterator(station.folder / "data/dravina", none)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("production-queue-") && name.ends_with(".jsonl"))
            files.push_back(entry.path().string());
    }
    return files;
}

// ---- a kill in the middle

struct KillRow {
    const char* name;
    bool flash;
    std::vector<std::string> words;
    // SIGKILL this long after the start, or after the first output line that starts so.
    std::chrono::milliseconds after;
    std::string afterLine;
    // The one row it leaves: "started", or the operation's own end when the kill came late;
    // "none" when the kill came before anything was to change on the ECU.
    const char* result;
};

void PrintTo(const KillRow& row, std::ostream* out) {
    *out << row.name;
}

class Kills : public ::testing::TestWithParam<KillRow> {};

TEST_P(Kills, LeaveOneRowThatSaysWhetherTheOperationFinished) {
    const KillRow& row = GetParam();
    // Slow enough an ECU that the kill lands while the operation runs.
    const bool killed = row.after.count() > 0 || !row.afterLine.empty();
    Rig rig(row.flash, killed ? 300 : 0);
    RunSetting setting;
    if (killed) {
        setting.signal = SIGKILL;
        setting.signalAfter = row.after;
        setting.signalAfterLine = row.afterLine;
    }
    const ProgramRun run = rig.Run(row.words, setting);
    if (std::string(row.result) == "none") {
        EXPECT_EQ(run.status, -1) << run.err;
        EXPECT_TRUE(rig.station.History().empty()) << run.err;
        return;
    }
    if (std::string(row.result) == "started") {
        EXPECT_EQ(run.status, -1) << run.err;
        // No success before the record is complete.
        EXPECT_THAT(run.out, ::testing::Not(HasSubstr(kSuccess)));
    } else {
        EXPECT_EQ(run.status, 0) << run.err;
    }
    const std::vector<QJsonObject> records = rig.station.History();
    ASSERT_EQ(records.size(), 1u) << run.err;
    EXPECT_EQ(S(records[0]["result"]), row.result);
    EXPECT_EQ(S(records[0]["port_device"]), rig.device);
    const ProgramRun text = rig.station.Run(DRAVINA_PATH, {"history"});
    EXPECT_EQ(text.out.find("did not finish") != std::string::npos,
              std::string(row.result) == "started")
        << text.out;
}

const KillRow kKillRows[] = {
    {"identifyDone", false, {"identify"}, 0ms, "", "ok"},
    {"identifyWhileAsking", false, {"identify"}, 400ms, "", "started"},
    // eol write begins its record once the block read says what is to change.
    {"eolWriteWhileReading", false, {"eol", "write", "fields.json"}, 400ms, "", "none"},
    {"downloadDone", true, {}, 0ms, "", "ok"},
    {"downloadMatchingBitRate", true, {}, 0ms, "Sincronizzazione", "started"},
    {"downloadProgramming", true, {}, 300ms, "Programming...", "started"},
};

INSTANTIATE_TEST_SUITE_P(Points, Kills, ::testing::ValuesIn(kKillRows),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- nowhere to keep it

struct LostRow {
    const char* name;
    bool flash;
    std::vector<std::string> words;
    // What the operation's own output says it did.
    const char* done;
};

void PrintTo(const LostRow& row, std::ostream* out) {
    *out << row.name;
}

class Lost : public ::testing::TestWithParam<LostRow> {};

TEST_P(Lost, AnOperationDoneWhoseRecordNothingTookEndsWithStatus4) {
    const LostRow& row = GetParam();
    Rig rig(row.flash);
    // Regular files where the store's folder and the data folder should be.
    WriteWholeFile(rig.station.folder / "away", "");
    WriteWholeFile(rig.station.folder / "data", "");
    std::vector<std::string> words = row.words;
    words.insert(words.end(), {"--record-db", rig.station.folder / "away/p.sqlite"});
    const ProgramRun run = rig.Run(words);
    EXPECT_EQ(run.status, 4) << run.err;
    EXPECT_THAT(run.out, HasSubstr(row.done));
    EXPECT_THAT(run.err, HasSubstr("The production record could not be kept: " +
                                   rig.station.folder / "away/p.sqlite"));
    if (!row.flash) {
        const QJsonObject document = Json(run.out);
        EXPECT_EQ(S(document["production_record"].toObject()["kept"]), "lost");
        EXPECT_EQ(document["status"].toInt(), 4);
    } else {
        EXPECT_THAT(run.err, HasSubstr("Done, but its production record could not be kept"));
    }
}

const LostRow kLostRows[] = {
    {"identify", false, {"identify", "--json"}, "\"console_code\": \"DEMO0001\""},
    {"eolWrite", false, {"eol", "write", "fields.json", "--json"}, "AM6-900001"},
    {"clear", false, {"diagnostics", "--clear", "--json"}, "\"cleared\": true"},
    {"download", true, {}, kSuccess},
};

INSTANTIATE_TEST_SUITE_P(Operations, Lost, ::testing::ValuesIn(kLostRows),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- a store held locked

TEST(LockedStore, TheRecordWaitsInTheQueueAfterAShortWait) {
    Rig rig(false);
    ASSERT_EQ(rig.Run({"identify"}).status, 0);
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "test_e2e_record_keeping";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
    }
    const std::chrono::steady_clock::duration took = [&] {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "holder");
        db.setDatabaseName(QString::fromStdString(rig.station.Store()));
        EXPECT_TRUE(db.open());
        QSqlQuery hold(db);
        EXPECT_TRUE(hold.exec("BEGIN EXCLUSIVE"));
        const auto start = std::chrono::steady_clock::now();
        const ProgramRun run = rig.Run({"identify", "--json"});
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(S(Json(run.out)["production_record"].toObject()["kept"]), "queued") << run.err;
        EXPECT_THAT(run.err, HasSubstr("database is locked"));
        hold.exec("ROLLBACK");
        return took;
    }();
    QSqlDatabase::removeDatabase("holder");
    // Its start and its end each wait about 2 s; the store used to be waited for 15 s each.
    EXPECT_LT(took, 12s);
    // The next record takes the waiting one along.
    const ProgramRun after = rig.Run({"identify", "--json"});
    EXPECT_EQ(Json(after.out)["production_record"].toObject()["sent_from_queue"].toInt(), 1);
    EXPECT_EQ(rig.station.History().size(), 3u);
}

// ---- links planted in the data folder

struct PlantRow {
    const char* name;
    // The queue's own file, or one beside it (".lock").
    std::string suffix;
    bool storeUp;
    // The target is there (a file the planter wants written) or not (one to be made).
    bool targetExists;
};

void PrintTo(const PlantRow& row, std::ostream* out) {
    *out << row.name;
}

class Planted : public ::testing::TestWithParam<PlantRow> {};

TEST_P(Planted, LinksAreRefusedByNameAndTheirTargetsLeftAlone) {
    const PlantRow& row = GetParam();
    Rig rig(false);
    const std::string store = rig.station.folder / "line/p.sqlite";
    // Away once, to learn the queue's name.
    WriteWholeFile(rig.station.folder / "line", "");
    ASSERT_EQ(rig.Run({"identify", "--record-db", store}).status, 0);
    const std::vector<std::string> queues = QueueFiles(rig.station);
    ASSERT_EQ(queues.size(), 1u);
    const std::string queue = queues[0];
    std::filesystem::remove(rig.station.folder / "line");
    ASSERT_EQ(rig.Run({"identify", "--record-db", store}).status, 0);
    ASSERT_EQ(ReadWholeFile(queue), "");

    const std::string planted = queue + row.suffix;
    const std::string target = rig.station.folder / "target";
    const std::string kept = "the planter's file\n";
    std::filesystem::remove(planted);
    if (row.targetExists)
        WriteWholeFile(target, kept);
    std::filesystem::create_symlink(target, planted);
    if (!row.storeUp) {
        std::filesystem::rename(rig.station.folder / "line", rig.station.folder / "line.aside");
        WriteWholeFile(rig.station.folder / "line", "");
    }
    const ProgramRun run = rig.Run({"identify", "--json", "--record-db", store});
    EXPECT_THAT(run.err, HasSubstr(planted + ": refused: it is a symbolic link"));
    EXPECT_EQ(run.status, row.storeUp ? 0 : 4) << run.err;
    EXPECT_EQ(S(Json(run.out)["production_record"].toObject()["kept"]),
              row.storeUp ? "stored" : "lost");
    if (row.targetExists)
        EXPECT_EQ(ReadWholeFile(target), kept);
    else
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(target)));
    EXPECT_TRUE(std::filesystem::is_symlink(planted));
}

const PlantRow kPlantRows[] = {
    {"queueToAFileStoreAway", "", false, true}, {"queueToAFileStoreUp", "", true, true},
    {"danglingQueue", "", false, false},        {"lockToAFile", ".lock", false, true},
    {"danglingLock", ".lock", false, false},
};

INSTANTIATE_TEST_SUITE_P(Links, Planted, ::testing::ValuesIn(kPlantRows),
                         [](const auto& info) { return std::string(info.param.name); });

// A queue file of another user's in one's data folder is refused by name, never read or
// written; run as the user nobody, with the file root's.
TEST(PlantedByAnotherUser, AQueueFileThatIsNotTheUsersIsRefused) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to run the program as the user nobody";
    const std::string setpriv = "/usr/bin/setpriv";
    if (!std::filesystem::exists(setpriv))
        GTEST_SKIP() << "setpriv (util-linux) is not installed";
    if (const std::string why = NobodyCannotRead({DRAVINA_PATH}); !why.empty())
        GTEST_SKIP() << why;
    if (const std::string why = NobodyCannotReadSanitizerFiles(); !why.empty())
        GTEST_SKIP() << why;
    Station station;
    for (const char* file : {"English.dvl", kDevice.c_str()})
        ::chown((station.folder / file).c_str(), 65534, 65534);
    ::chmod(station.folder.Path().c_str(), 0755);
    ::chown(station.folder.Path().c_str(), 65534, 65534);
    const std::string data = station.folder / "data/dravina";
    std::filesystem::create_directories(data);
    for (const std::string& folder : {station.folder / "data", data})
        ::chown(folder.c_str(), 65534, 65534);
    const std::string store = station.folder / "line/p.sqlite";
    WriteWholeFile(station.folder / "line", "");
    // No ECU: the failed identification still leaves its record, which only the queue can take.
    const std::vector<std::string> asNobody = {
        setpriv,    "--reuid=65534", "--regid=65534",       "--clear-groups", DRAVINA_PATH,
        "identify", "--port",        "COM1=/dev/null/none", "--record-db",    store};
    ProgramRun first = station.Run(asNobody[0].c_str(), {asNobody.begin() + 1, asNobody.end()});
    EXPECT_EQ(first.status, 1) << first.err;
    const std::vector<std::string> queues = QueueFiles(station);
    ASSERT_EQ(queues.size(), 1u) << first.err;
    struct stat made {};
    ASSERT_EQ(::stat(queues[0].c_str(), &made), 0);
    EXPECT_EQ(made.st_uid, 65534u);
    EXPECT_EQ(made.st_mode & 0777, 0600u);

    const std::string before = ReadWholeFile(queues[0]);
    ::chown(queues[0].c_str(), 0, 0);
    const ProgramRun refused =
        station.Run(asNobody[0].c_str(), {asNobody.begin() + 1, asNobody.end()});
    EXPECT_EQ(refused.status, 1) << refused.err;
    EXPECT_THAT(refused.err,
                HasSubstr(queues[0] + ": refused: it belongs to another user (uid 0)"));
    EXPECT_EQ(ReadWholeFile(queues[0]), before);
}

} // namespace
