/*
 * Runs production records through ProductionLog into a real store and reads them back with
 * ProductionStore::History. The Stores tests repeat on every kind of store that TestStoreKinds
 * offers, while the LocalStore tests look at the SQLite file and the queue file directly. A write
 * goes to the store, or to the queue file when the store does not take it, and a later successful
 * write brings the queued records along. The record's uuid ties all this together: it decides what
 * counts as the same record in the store and in the queue.
 */
#include "platform/production/ProductionStore.h"
#include "platform/production/ProductionLog.h"
#include "platform/production/RecordQueue.h"
#include "tests/platform/production/CoreApplication.h"
#include "tests/platform/production/TestStores.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempFolder.h"

#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace platform;

namespace {

::testing::Environment* const kApplication =
    ::testing::AddGlobalTestEnvironment(new CoreApplication);

using Kept = ProductionLog::Outcome::Kept;

// Sets the time by hand, so the order in which History lists the records is known beforehand.
ProductionRecord Record(const std::string& operation, const std::string& at,
                        const std::string& engine = {}, const std::string& frame = {}) {
    ProductionRecord record = ProductionRecord::Begin("dravina", operation);
    record.recordedAt = at;
    record.engineNumber = engine;
    record.frameNumber = frame;
    record.portDevice = "/dev/ttyUSB0";
    return record;
}

// Opens the store anew for each call, so it sees what other connections and processes have
// written. An empty filter picks every record.
std::vector<ProductionRecord> History(const StoreAddress& address,
                                      const ProductionStore::Filter& filter = {}) {
    std::vector<ProductionRecord> records;
    ProductionStore store(address);
    store.History(filter, [&](const ProductionRecord& record) { records.push_back(record); });
    return records;
}

std::vector<std::string> Uuids(const std::vector<ProductionRecord>& records) {
    std::vector<std::string> uuids;
    for (const ProductionRecord& record : records)
        uuids.push_back(record.uuid);
    return uuids;
}

// One store of each kind, each test on a fresh one.
class Stores : public ::testing::TestWithParam<StoreKind> {
protected:
    // The store is made inside the folder, so the folder has to be declared before it; it is then
    // also destroyed after it.
    Stores() : store(GetParam().make(folder)) {}

    // Built afresh on each call. Logs made from it share only the store and the one queue file,
    // which is how a record queued by one is sent by the next.
    ProductionSettings Settings() const {
        ProductionSettings settings;
        settings.store = StoreAddress::Parse(store->Address());
        settings.queuePath = folder / "queue.jsonl";
        settings.station = "EOL-1";
        return settings;
    }
    // Takes a copy, so the station that the log fills in does not show in the caller's record. The
    // log is new each time and carries nothing over from an earlier write.
    ProductionLog::Outcome Write(ProductionRecord record) {
        return ProductionLog(Settings()).Write(record);
    }

    TempFolder folder;
    std::unique_ptr<TestStore> store;
};

TEST_P(Stores, KeepEveryFieldAndListNewestFirst) {
    ProductionRecord eol = Record("eol_write", "2026-12-24T08:00:00.000Z", "AM6-1", "ZDM-1");
    eol.ecuCodeD = "CAL00001";
    eol.eolBefore = QJsonDocument::fromJson(R"({"engine_number":{"text":"AM6-0"}})").object();
    eol.eolAfter = QJsonDocument::fromJson(R"({"engine_number":{"text":"AM6-1"}})").object();
    eol.durationMs = 412;
    ProductionRecord download = Record("download", "2026-12-24T09:30:00.250Z");
    download.program = "fessolt";
    download.programFile = "/srv/programs/Q31 v2.kpg";
    download.programSha256 = std::string(64, 'a');
    download.cpu = "H8S2345";
    download.kernelSource = "built-in";
    download.kernelLabel = "KERNEL H8S2345 V2.01";
    download.kernelSha256 = std::string(64, 'c');
    download.flashState = "erased";
    download.blocksDone = 1000;
    download.blocksTotal = 4096;
    download.failedBlockAddress = 0x7D00;
    download.imageCrc32 = "1A2B3C4D";
    download.Failed(16, "Error 0x0006: Error downloading user program. Retry.", "failed",
                    "Block 007D00: The kernel refused it with F1");
    ProductionRecord failed = Record("identify", "2026-12-24T08:45:10.000Z");
    failed.Failed(38, "Cannot open the serial port.\n/dev/ttyUSB0: busy");

    // They are written in the order 08:00, 09:30, 08:45, so the newest-first list below cannot
    // come from the order of insertion.
    for (ProductionRecord* record : {&eol, &download, &failed})
        EXPECT_EQ(Write(*record).kept, Kept::Stored);

    const auto records = History(Settings().store);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_THAT(Uuids(records), ::testing::ElementsAre(download.uuid, failed.uuid, eol.uuid));
    // The station is the settings'; everything else as written.
    for (ProductionRecord* record : {&eol, &download, &failed})
        record->station = "EOL-1";
    EXPECT_EQ(records[0].ToJson(), download.ToJson());
    EXPECT_EQ(records[1].ToJson(), failed.ToJson());
    EXPECT_EQ(records[2].ToJson(), eol.ToJson());
    // A field that ToJson left out would go unnoticed in the comparisons above, so some are also
    // checked one by one.
    EXPECT_EQ(records[1].messageNumber, 38);
    EXPECT_EQ(records[0].failedBlockAddress, 0x7D00);
    EXPECT_EQ(records[0].failureDetail, "Block 007D00: The kernel refused it with F1");
    EXPECT_EQ(records[2].eolAfter["engine_number"].toObject()["text"], "AM6-1");
}

TEST_P(Stores, HistoryPicksByEngineFrameOrTimeWithTheirTextsBoundNotSpliced) {
    // Spliced between quotes, this text would read 'X' OR '1'='1', which is true for every row.
    // Bound as a value it matches only the one record that carries it.
    const std::string odd = "X' OR '1'='1";
    const std::vector<ProductionRecord> written = {
        Record("eol_write", "2026-12-20T10:00:00.000Z", "E1", "F1"),
        Record("eol_write", "2026-12-22T23:59:59.999Z", "E2", "F1"),
        Record("download", "2026-12-23T00:00:00.000Z"),
        Record("eol_write", "2026-12-24T07:00:00.000Z", "E1", "F2"),
        Record("eol_write", "2026-12-24T07:00:01.000Z", odd, "F3"),
    };
    for (const ProductionRecord& record : written)
        Write(record);
    auto uuid = [&](int i) { return written[static_cast<std::size_t>(i)].uuid; };
    const struct {
        // The three texts are engine number, frame number and earliest time. A bare date starts at
        // midnight UTC and includes it: the record at 00:00:00.000Z on the 23rd is in, the one a
        // millisecond earlier is out. 08:00:00.500+01:00 is 07:00:00.500Z, which falls between the
        // last two records; compared as plain text it would pick neither.
        ProductionStore::Filter filter;
        std::vector<std::string> expected;
    } cases[] = {
        {{"E1", "", ""}, {uuid(3), uuid(0)}},
        {{"", "F1", ""}, {uuid(1), uuid(0)}},
        {{"", "", "2026-12-23"}, {uuid(4), uuid(3), uuid(2)}},
        {{"", "", "2026-12-24T08:00:00.500+01:00"}, {uuid(4)}},
        {{odd, "", ""}, {uuid(4)}},
        {{"E9", "", ""}, {}},
        {{}, {uuid(4), uuid(3), uuid(2), uuid(1), uuid(0)}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Uuids(History(Settings().store, c.filter)), c.expected)
            << c.filter.engineNumber << c.filter.frameNumber << c.filter.since;
}

TEST_P(Stores, KeepARecordSentTwiceOnce) {
    const ProductionRecord record = Record("eol_write", "2026-12-24T08:00:00.000Z", "E1");
    ProductionStore opened(Settings().store);
    // Insert is called without ProductionLog here, so the tables have to be made first.
    opened.Migrate();
    // Insert returns the number of rows it added, not the number of records it was given: one for
    // the pair, none for the repeat.
    EXPECT_EQ(opened.Insert({record, record}), 1);
    EXPECT_EQ(opened.Insert({record}), 0);
    EXPECT_EQ(History(Settings().store).size(), 1u);
}

// An operation's start is one row, which its end completes; a start sent again later (a queue
// line) never takes the end back. While the store is away both wait, as one record.
TEST_P(Stores, CompleteAStartedRowOnceAndNeverTakeItBack) {
    // Reads the store again on each call. If the uuid is missing it returns an empty record, so
    // the comparison fails with a readable message.
    const auto row = [&](const std::string& uuid) {
        for (const ProductionRecord& r : History(Settings().store))
            if (r.uuid == uuid)
                return r;
        return ProductionRecord{};
    };
    ProductionRecord start = Record("eol_write", "2026-12-24T08:00:00.000Z");
    ASSERT_TRUE(start.Started());
    EXPECT_EQ(Write(start).kept, Kept::Stored);
    EXPECT_EQ(row(start.uuid).result, "started");
    // The copy keeps the uuid, and that is what makes its write complete the row instead of adding
    // one.
    ProductionRecord end = start;
    end.Finish();
    end.engineNumber = "AM6-7";
    EXPECT_EQ(Write(end).kept, Kept::Stored);
    // The late start still counts as stored, so a queue would be rid of it, but the row keeps its
    // end.
    EXPECT_EQ(Write(start).kept, Kept::Stored);
    EXPECT_EQ(row(start.uuid).result, "ok");
    EXPECT_EQ(row(start.uuid).engineNumber, "AM6-7");

    store->MakeUnreachable();
    ProductionRecord away = Record("download", "2026-12-24T09:00:00.000Z");
    ProductionLog log(Settings());
    EXPECT_EQ(log.Write(away).kept, Kept::Queued);
    // Finish keeps the result given here; without a failure, as for the record above, it makes the
    // result "ok".
    away.Failed(16, "M16", "interrupted");
    away.Finish();
    const ProductionLog::Outcome queued = log.Write(away);
    EXPECT_EQ(queued.kept, Kept::Queued);
    // Both writes went to the queue under one uuid, so one record waits and not two.
    EXPECT_EQ(queued.waiting, 1);
    EXPECT_EQ(RecordQueue(Settings().queuePath).Count(), 1);
    store->MakeReachable();
    ProductionRecord next = Record("identify", "2026-12-24T10:00:00.000Z");
    const ProductionLog::Outcome back = Write(next);
    EXPECT_EQ(back.sentFromQueue, 1);
    EXPECT_EQ(row(away.uuid).result, "interrupted");
    EXPECT_EQ(row(away.uuid).messageNumber, 16);
    // The completed write, the interrupted download and the identify: one row each.
    EXPECT_EQ(History(Settings().store).size(), 3u);
}

TEST_P(Stores, TakeAnOlderSchemaUpKeepingItsRecords) {
    const ProductionRecord old = Record("eol_write", "2025-01-10T08:00:00.000Z", "E-OLD");
    {
        // The block closes this connection before the row is put in and the store is taken further
        // up.
        ProductionStore older(Settings().store);
        // Stops at version 1, where a Migrate without a number goes on to the current one.
        older.Migrate(1);
        EXPECT_EQ(older.Version(), 1);
    }
    // Written as a program of the first schema wrote it: only the columns that schema had.
    store->Execute("INSERT INTO production_record (uuid, recorded_at, station, operator, "
                   "program, program_version, operation, engine_number, result, duration_ms) "
                   "VALUES ('" +
                   old.uuid + "', '" + old.recordedAt + "', 'EOL-0', 'op', 'dravina', '1.0', " +
                   "'eol_write', 'E-OLD', 'ok', 7)");
    // This ordinary write is what raises the schema; nothing here calls Migrate for it.
    EXPECT_EQ(Write(Record("identify", "2026-12-24T08:00:00.000Z", "E-NEW")).kept, Kept::Stored);
    EXPECT_EQ(ProductionStore(Settings().store).Version(), StoreSchema::Current());
    const auto kept = History(Settings().store, {"E-OLD", "", ""});
    EXPECT_THAT(Uuids(kept), ::testing::ElementsAre(old.uuid));
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].durationMs, 7);
    // The columns added since stand empty.
    EXPECT_EQ(kept[0].flashState, "");
    // A column the old program never filled comes back as no value, which stays distinct from zero
    // blocks done.
    EXPECT_FALSE(kept[0].blocksDone.has_value());
    EXPECT_EQ(History(Settings().store).size(), 2u);
    EXPECT_THAT(store->Indexes(),
                ::testing::IsSupersetOf({"production_record_engine", "production_record_frame",
                                         "production_record_time"}));
}

TEST_P(Stores, ANewerSchemaIsLeftAloneAndTheRecordWaits) {
    ProductionStore(Settings().store).Migrate();
    // Feigns a store that a later program has taken one version further. Its tables may have
    // changed in ways this program cannot know, so the record has to wait in the queue.
    store->Execute("INSERT INTO schema_version (version, applied_at) VALUES (" +
                   std::to_string(StoreSchema::Current() + 1) + ", 'later')");
    const ProductionLog::Outcome outcome = Write(Record("eol_write", "2026-12-24T08:00:00.000Z"));
    EXPECT_EQ(outcome.kept, Kept::Queued);
    EXPECT_THAT(outcome.reason, ::testing::HasSubstr("newer than this program knows"));
    EXPECT_EQ(RecordQueue(Settings().queuePath).Count(), 1);
    EXPECT_TRUE(History(Settings().store).empty());
}

TEST_P(Stores, RecordsWaitWhileTheStoreIsAwayThenArriveOnceWithTheNext) {
    store->MakeUnreachable();
    const ProductionRecord first = Record("download", "2026-12-24T08:00:00.000Z");
    const ProductionRecord second = Record("eol_write", "2026-12-24T08:01:00.000Z", "E1");
    const ProductionLog::Outcome a = Write(first);
    const ProductionLog::Outcome b = Write(second);
    EXPECT_EQ(a.kept, Kept::Queued);
    EXPECT_EQ(b.kept, Kept::Queued);
    EXPECT_EQ(a.waiting, 1);
    // The count covers everything in the queue, so the second write reports the first record as
    // well.
    EXPECT_EQ(b.waiting, 2);
    EXPECT_FALSE(a.reason.empty());

    store->MakeReachable();
    const ProductionRecord third = Record("identify", "2026-12-24T08:02:00.000Z");
    const ProductionLog::Outcome c = Write(third);
    EXPECT_EQ(c.kept, Kept::Stored);
    // Counts only the two that had waited; the third record itself is told by kept.
    EXPECT_EQ(c.sentFromQueue, 2);
    EXPECT_EQ(c.waiting, 0);
    const ProductionLog::Outcome d = Write(Record("identify", "2026-12-24T08:03:00.000Z"));
    EXPECT_EQ(d.sentFromQueue, 0);
    const auto records = History(Settings().store);
    // The fourth record, at 08:03, is the newest and stands at 0, so the third stands at 1.
    EXPECT_EQ(Uuids(records)[1], third.uuid);
    EXPECT_THAT(Uuids(records), ::testing::IsSupersetOf({first.uuid, second.uuid, third.uuid}));
    EXPECT_EQ(records.size(), 4u);
    EXPECT_EQ(ReadWholeFile(Settings().queuePath), "");
}

TEST_P(Stores, FourStationsWritingAtOnceLoseAndDoubleNothing) {
    constexpr int kEach = 250;
    // Each thread does nothing but run one writer process and wait for it, so it is separate
    // processes that contend for the store and the queue. The results have their full size from
    // the start, and each thread fills only its own element.
    auto writeAll = [&](const std::string& queue) {
        std::vector<std::thread> writers;
        std::vector<ProgramRun> runs(4);
        for (int i = 0; i < 4; ++i)
            writers.emplace_back([&, i] {
                runs[static_cast<std::size_t>(i)] =
                    RunProgram({PRODUCTION_WRITER, store->Address(), queue, "S" + std::to_string(i),
                                std::to_string(kEach)},
                               {folder.Path()});
            });
        for (std::thread& writer : writers)
            writer.join();
        return runs;
    };
    // A station that waits out the store's busy time (a loaded machine) queues the record, and a
    // later write brings it. Nothing may be lost or arrive twice either way.
    int queued = 0;
    for (const ProgramRun& run : writeAll(folder / "queue.jsonl")) {
        EXPECT_EQ(run.status, 0) << run.err;
        // A count that was not read stays at -1 and cannot pass for a zero.
        int stored = -1, waiting = -1, lost = -1;
        ASSERT_EQ(
            std::sscanf(run.out.c_str(), "stored %d queued %d lost %d\n", &stored, &waiting, &lost),
            3)
            << run.out << run.err;
        // Every record is accounted for once: for instance 247 stored and 3 queued make 250.
        EXPECT_EQ(stored + waiting, kEach) << run.out << run.err;
        EXPECT_EQ(lost, 0) << run.out << run.err;
        queued += waiting;
    }
    // A station's own next record sends what it queued; what still waits goes with this one.
    const int stillWaiting = RecordQueue(Settings().queuePath).Count();
    // It may be fewer than the stations queued, since a station's later write may have sent some
    // already.
    EXPECT_LE(stillWaiting, queued);
    const ProductionRecord last = Record("identify", "2026-12-24T09:00:00.000Z", "LAST");
    EXPECT_EQ(Write(last).sentFromQueue, stillWaiting);
    auto records = History(Settings().store);
    // The writer program sets no time of its own on its records, so the place of the last one in
    // the list is not fixed; it is taken out by its uuid.
    std::erase_if(records,
                  [&](const ProductionRecord& record) { return record.uuid == last.uuid; });
    std::map<std::string, int> engines;
    std::set<std::string> uuids;
    for (const ProductionRecord& record : records) {
        ++engines[record.engineNumber];
        uuids.insert(record.uuid);
    }
    // A lost record would leave fewer than 1000 rows and a doubled one more. The engine numbers
    // run from S0-0 to S3-249 without a repeat, so 1000 different ones also show that no record
    // took another's place.
    EXPECT_EQ(records.size(), 4u * kEach);
    EXPECT_EQ(uuids.size(), 4u * kEach);
    EXPECT_EQ(engines.size(), 4u * kEach);
    EXPECT_EQ(engines["S3-249"], 1);
}

TEST_P(Stores, FourStationsQueueingAtOnceKeepWholeLinesThatAllArriveOnce) {
    store->MakeUnreachable();
    std::vector<std::thread> writers;
    std::vector<ProgramRun> runs(4);
    for (int i = 0; i < 4; ++i)
        writers.emplace_back([&, i] {
            // With the store away, all four processes append to the same queue file at once, 50
            // records each.
            runs[static_cast<std::size_t>(i)] =
                RunProgram({PRODUCTION_WRITER, store->Address(), folder / "queue.jsonl",
                            "S" + std::to_string(i), "50"},
                           {folder.Path()});
        });
    for (std::thread& writer : writers)
        writer.join();
    for (const ProgramRun& run : runs)
        EXPECT_EQ(run.out, "stored 0 queued 50 lost 0\n") << run.err;
    EXPECT_EQ(RecordQueue(folder / "queue.jsonl").Count(), 200);

    store->MakeReachable();
    // Lines mixed up by two processes could not be read as records, so 200 sent shows that each
    // was written whole.
    EXPECT_EQ(Write(Record("identify", "2026-12-24T08:00:00.000Z")).sentFromQueue, 200);
    std::set<std::string> uuids;
    for (const ProductionRecord& record : History(Settings().store))
        uuids.insert(record.uuid);
    // The 200 queued and the one just written. The set shows that all are different, and the row
    // count below shows that none came twice.
    EXPECT_EQ(uuids.size(), 201u);
    EXPECT_EQ(History(Settings().store).size(), 201u);
}

// The kind's name becomes part of the test's name, so a failure tells which store it was.
INSTANTIATE_TEST_SUITE_P(Kinds, Stores, ::testing::ValuesIn(TestStoreKinds()),
                         [](const auto& info) { return info.param.name; });

// ---- the SQLite file and the queue file themselves

class LocalStore : public ::testing::Test {
protected:
    // The folder data/dravina does not exist yet. A test that puts a queue file there itself has
    // to make it first.
    ProductionSettings Settings() const {
        ProductionSettings settings;
        settings.store = StoreAddress::SQLiteFile(folder / "data/dravina/production.sqlite");
        settings.queuePath = folder / "data/dravina/queue.jsonl";
        settings.station = "BENCH";
        return settings;
    }
    TempFolder folder;
};

TEST_F(LocalStore, IsMadeWithItsFolderOnFirstUseInWalModeAtTheCurrentSchema) {
    ProductionRecord record = Record("identify", "2026-12-24T08:00:00.000Z");
    EXPECT_EQ(ProductionLog(Settings()).Write(record).kept, Kept::Stored);
    // The log was given this very record and not a copy, so the station it filled in can be seen
    // here.
    EXPECT_EQ(record.station, "BENCH");
    // A connection of its own name, to look at the file from outside the log.
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "check");
    {
        db.setDatabaseName(QString::fromStdString(Settings().store.path));
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        // SQLite keeps WAL mode in the file itself, so a second connection can see what the first
        // one set.
        ASSERT_TRUE(query.exec("PRAGMA journal_mode"));
        ASSERT_TRUE(query.next());
        EXPECT_EQ(query.value(0).toString(), "wal");
        ASSERT_TRUE(query.exec("SELECT version FROM schema_version ORDER BY version"));
        int versions = 0;
        // The versions have to run 1, 2, 3 and so on without a gap, as each step of the schema
        // leaves its own row.
        while (query.next())
            EXPECT_EQ(query.value(0).toInt(), ++versions);
        EXPECT_EQ(versions, StoreSchema::Current());
        db.close();
    }
    // Qt warns about a connection that is removed while still in use, so the query ends with the
    // block and this drops the last handle.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("check");
}

TEST_F(LocalStore, TheQueueMovesLinesThatAreNoRecordAsideAndSendsTheRest) {
    const ProductionRecord waiting = Record("download", "2026-12-24T07:00:00.000Z");
    std::filesystem::create_directories(folder / "data/dravina");
    // Compact JSON has no line breaks, so one record makes exactly one line of the queue.
    const std::string line =
        QJsonDocument(waiting.ToJson()).toJson(QJsonDocument::Compact).toStdString();
    // A record, a line of something else, and a record cut short by a crash.
    WriteWholeFile(Settings().queuePath, line + "\nnot a record\n" + line.substr(0, 40));
    // The next line is not glued to the cut one.
    const ProductionRecord next = Record("eol_write", "2026-12-24T07:30:00.000Z");
    std::string error;
    ASSERT_TRUE(RecordQueue(Settings().queuePath).Append(next, error)) << error;

    ProductionRecord now = Record("identify", "2026-12-24T08:00:00.000Z");
    const ProductionLog::Outcome outcome = ProductionLog(Settings()).Write(now);
    EXPECT_EQ(outcome.kept, Kept::Stored);
    // The first record and the appended one. The latter would be unreadable if it had been joined
    // to the 40 bytes before it, which end without a newline.
    EXPECT_EQ(outcome.sentFromQueue, 2);
    EXPECT_THAT(Uuids(History(Settings().store)),
                ::testing::ElementsAre(now.uuid, next.uuid, waiting.uuid));
    EXPECT_EQ(ReadWholeFile(Settings().queuePath), "");
    // Both lines are kept as they were, and the cut one gets its missing newline.
    EXPECT_EQ(ReadWholeFile(Settings().queuePath + ".bad"),
              "not a record\n" + line.substr(0, 40) + "\n");
    EXPECT_THAT(outcome.notes, ::testing::ElementsAre("2 unreadable lines moved to " +
                                                      Settings().queuePath + ".bad"));
}

TEST_F(LocalStore, ALongOutagesQueueArrivesWholeInBatches) {
    std::filesystem::create_directories(folder / "data/dravina");
    std::string lines;
    for (int i = 0; i < 2500; ++i) {
        ProductionRecord record =
            Record("eol_write", "2026-12-20T08:00:00.000Z", "E" + std::to_string(i));
        lines += QJsonDocument(record.ToJson()).toJson(QJsonDocument::Compact).toStdString() + "\n";
    }
    // The queue is written in one go, which stands in for 2500 failed writes.
    WriteWholeFile(Settings().queuePath, lines);
    ProductionRecord now = Record("identify", "2026-12-24T08:00:00.000Z");
    const ProductionLog::Outcome outcome = ProductionLog(Settings()).Write(now);
    EXPECT_EQ(outcome.kept, Kept::Stored);
    EXPECT_EQ(outcome.sentFromQueue, 2500);
    const auto records = History(Settings().store);
    EXPECT_EQ(records.size(), 2501u);
    // The queued records are all four days older, so the new one leads the list whatever their
    // order among themselves.
    EXPECT_EQ(records.front().uuid, now.uuid);
    // The last line of the queue arrived too, and only once.
    EXPECT_EQ(History(Settings().store, {"E2499", "", ""}).size(), 1u);
    EXPECT_EQ(ReadWholeFile(Settings().queuePath), "");
}

TEST_F(LocalStore, ARecordNeitherStoreNorQueueTakesIsReportedLost) {
    // A plain file stands where both paths need a folder, so neither can be created. Unlike
    // withheld permissions, this also holds for a root user.
    WriteWholeFile(folder / "file", "");
    ProductionSettings settings = Settings();
    settings.store = StoreAddress::SQLiteFile(folder / "file/production.sqlite");
    settings.queuePath = folder / "file/queue.jsonl";
    ProductionRecord record = Record("eol_write", "2026-12-24T08:00:00.000Z");
    const ProductionLog::Outcome outcome = ProductionLog(settings).Write(record);
    EXPECT_EQ(outcome.kept, Kept::Lost);
    EXPECT_THAT(outcome.reason, ::testing::HasSubstr(folder / "file/production.sqlite"));
    EXPECT_THAT(outcome.reason, ::testing::HasSubstr(folder / "file/queue.jsonl"));
}

TEST_F(LocalStore, BrokenSettingsQueueTheRecordWithTheirReason) {
    // The store in these settings would work. The error alone has to keep the record away from it,
    // since the settings may not name the store that was meant.
    ProductionSettings settings = Settings();
    settings.error = "production.conf, line 2: unknown setting X";
    ProductionRecord record = Record("eol_write", "2026-12-24T08:00:00.000Z");
    const ProductionLog::Outcome outcome = ProductionLog(settings).Write(record);
    EXPECT_EQ(outcome.kept, Kept::Queued);
    EXPECT_EQ(outcome.reason, settings.error);
    EXPECT_EQ(RecordQueue(settings.queuePath).Count(), 1);
}

} // namespace
