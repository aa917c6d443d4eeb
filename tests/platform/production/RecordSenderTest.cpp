/*
 * Checks that RecordSender writes records on a thread of its own while its listeners are called in
 * the caller's thread. Send hands a record over, Drain waits until all are written, and the event
 * loop then delivers the outcomes. The tests read the SQLite file back through a separate
 * ProductionStore.
 */
#include "platform/production/RecordSender.h"
#include "platform/production/ProductionStore.h"
#include "tests/platform/production/CoreApplication.h"
#include "tests/support/TempFolder.h"

#include <QCoreApplication>
#include <QThread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;

namespace {

ProductionSettings LocalSettings(const TempFolder& folder) {
    ProductionSettings settings;
    settings.store = StoreAddress::SQLiteFile(folder / "production.sqlite");
    settings.queuePath = folder / "queue.jsonl";
    settings.station = "EOL-3";
    return settings;
}

// Gives the uuids in the order of History, newest first.
std::vector<std::string> StoredUuids(const TempFolder& folder) {
    std::vector<std::string> uuids;
    ProductionStore(LocalSettings(folder).store).History({}, [&](const ProductionRecord& record) {
        uuids.push_back(record.uuid);
    });
    return uuids;
}

TEST(RecordSender, WritesOnItsOwnThreadAndTellsEachOutcomeInTheCallersThread) {
    TempFolder folder;
    RecordSender sender(LocalSettings(folder));
    std::vector<std::string> told;
    sender.Listen(nullptr,
                  [&](const ProductionRecord& record, const ProductionLog::Outcome& outcome) {
                      EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
                      EXPECT_EQ(outcome.kept, ProductionLog::Outcome::Kept::Stored);
                      EXPECT_EQ(record.station, "EOL-3");
                      told.push_back(record.uuid);
                  });
    std::vector<std::string> sent;
    for (int i = 0; i < 3; ++i) {
        ProductionRecord record = ProductionRecord::Begin("dravina", "eol_write");
        record.recordedAt = "2026-12-24T08:00:0" + std::to_string(i) + ".000Z";
        // Put in front because each record is a second later than the one before, so the list
        // matches the newest-first history.
        sent.insert(sent.begin(), record.uuid);
        sender.Send(record);
    }
    sender.Drain();
    // Drain has waited for the writes, but the outcomes are still queued as events for this
    // thread, which has not run its event loop.
    EXPECT_TRUE(told.empty());
    QCoreApplication::processEvents();
    // Also proves that the listener ran; otherwise its own checks would pass unnoticed.
    EXPECT_THAT(told, ::testing::UnorderedElementsAreArray(sent));
    EXPECT_EQ(StoredUuids(folder), sent);
}

TEST(RecordSender, WritesWhatWasHandedOverBeforeItGoes) {
    TempFolder folder;
    std::vector<std::string> sent;
    {
        // The block ends without a Drain, so only the sender's destructor can see to the records
        // still waiting.
        RecordSender sender(LocalSettings(folder));
        for (int i = 0; i < 20; ++i) {
            ProductionRecord record = ProductionRecord::Begin("fessolt", "download");
            sent.push_back(record.uuid);
            sender.Send(record);
        }
    }
    EXPECT_THAT(StoredUuids(folder), ::testing::UnorderedElementsAreArray(sent));
}

} // namespace
