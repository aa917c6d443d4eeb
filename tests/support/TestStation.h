#pragma once

#include "platform/production/ProductionStore.h"
#include "platform/production/RecordSender.h"
#include "tests/support/TempFolder.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// A station whose production records go, through the program's sender, to an SQLite file in a
// folder of its own, with its queue beside it.
class TestStation {
public:
    static constexpr const char* kName = "BENCH-7";

    TestStation() {
        settings.store = platform::StoreAddress::SQLiteFile(StorePath());
        settings.queuePath = folder / "q.jsonl";
        settings.station = kName;
    }

    // The sender that the windows and dialogs under test are handed, as the program hands its
    // own to its windows.
    void Start() {
        sender = std::make_unique<platform::RecordSender>(settings);
        sender->Listen(nullptr, [this](const platform::ProductionRecord&,
                                       const platform::RecordOutcome& outcome) {
            outcomes.push_back(outcome);
        });
    }

    // A regular file where the store's folder should be: the store cannot be made.
    void BlockStore() { WriteWholeFile(folder / "store", "not a folder"); }
    void UnblockStore() { std::filesystem::remove(folder / "store"); }
    std::string StorePath() const { return folder / "store/p.sqlite"; }

    // Waits until the sender wrote every record handed over, then delivers the outcomes to
    // whoever listens in this thread.
    void Settle() {
        if (sender)
            sender->Drain();
        QCoreApplication::sendPostedEvents();
    }

    // The stored records, oldest first.
    std::vector<platform::ProductionRecord> Rows() {
        Settle();
        std::vector<platform::ProductionRecord> rows;
        if (!std::filesystem::exists(StorePath()))
            return rows;
        platform::ProductionStore store(settings.store);
        store.History({}, [&](const platform::ProductionRecord& r) { rows.push_back(r); });
        std::reverse(rows.begin(), rows.end());
        return rows;
    }

    std::vector<std::string> QueueLines() const {
        std::vector<std::string> lines;
        std::istringstream in(ReadWholeFile(settings.queuePath));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    TempFolder folder;
    platform::ProductionSettings settings;
    std::unique_ptr<platform::RecordSender> sender;
    std::vector<platform::ProductionLog::Outcome> outcomes;
};

// What every record of a window's operation carries: its own uuid, a time, this station, a
// login name and the program that made it.
inline void ExpectStamped(const platform::ProductionRecord& record, const std::string& program) {
    EXPECT_EQ(record.uuid.size(), 36u) << record.uuid;
    EXPECT_EQ(record.recordedAt.size(), 24u) << record.recordedAt;
    EXPECT_EQ(record.station, TestStation::kName);
    EXPECT_FALSE(record.operatorName.empty());
    EXPECT_EQ(record.program, program);
    EXPECT_FALSE(record.programVersion.empty());
    EXPECT_GE(record.durationMs, 0);
}
