#include "platform/production/ProductionLog.h"

#include "platform/production/ProductionStore.h"
#include "platform/production/RecordQueue.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <memory>
#include <utility>

namespace platform {

ProductionLog::ProductionLog(ProductionSettings settings) : settings_(std::move(settings)) {}

ProductionLog::Outcome ProductionLog::Write(ProductionRecord& record) {
    Outcome outcome = Store(record);
    if (record.Started()) {
        started_[record.uuid] = {outcome.sentFromQueue, outcome.notes};
        return outcome;
    }
    const auto earlier = started_.find(record.uuid);
    if (earlier != started_.end()) {
        if (outcome.kept == Outcome::Kept::Stored)
            outcome.sentFromQueue += earlier->second.sent;
        outcome.notes.insert(outcome.notes.begin(), earlier->second.notes.begin(),
                             earlier->second.notes.end());
        started_.erase(earlier);
    }
    return outcome;
}

ProductionLog::Outcome ProductionLog::Store(ProductionRecord& record) {
    if (record.station.empty())
        record.station = settings_.station;
    // Settings that cannot be read name no store for sure: the lines say none.
    RecordQueue queue(settings_.queuePath, settings_.error.empty() ? settings_.store.Shown() : "");
    Outcome outcome;
    try {
        if (!settings_.error.empty())
            throw StoreError(settings_.error);
        const auto store = std::make_unique<ProductionStore>(settings_.store);
        store->Migrate();
        bool stored = false;
        // The queue's lock is held only while the store is reachable: appending waits no
        // longer than the store takes to answer.
        const RecordQueue::Sent sent =
            queue.Send([&](const std::vector<ProductionRecord>& waiting) {
                // A long outage's records go in transactions of a bounded size; a batch sent
                // again after a failure is kept once.
                constexpr std::size_t kBatch = 1000;
                for (std::size_t from = 0; from < waiting.size(); from += kBatch)
                    store->Insert({waiting.begin() + static_cast<std::ptrdiff_t>(from),
                                   waiting.begin() + static_cast<std::ptrdiff_t>(
                                                         std::min(waiting.size(), from + kBatch))});
                store->Insert({record});
                // This record's own start, queued earlier, is no other record.
                outcome.sentFromQueue = static_cast<int>(
                    std::count_if(waiting.begin(), waiting.end(), [&](const ProductionRecord& w) {
                        return w.uuid != record.uuid;
                    }));
                stored = true;
            });
        if (sent.quarantined > 0)
            outcome.notes.push_back(std::to_string(sent.quarantined) +
                                    " unreadable lines moved to " + queue.BadPath());
        if (!sent.refused.empty())
            outcome.notes.push_back(sent.refused);
        if (!stored)
            store->Insert({record});
        outcome.waiting = queue.Count();
    } catch (const std::exception& error) {
        outcome.kept = Outcome::Kept::Queued;
        outcome.reason = error.what();
        outcome.sentFromQueue = 0;
        std::string failure;
        if (!queue.Append(record, failure)) {
            outcome.kept = Outcome::Kept::Lost;
            outcome.reason += "; " + failure;
        }
        outcome.waiting = queue.Count();
    }
    if (!settings_.sharedQueuePath.empty()) {
        // An older version's one queue for every store: sending it here could pour another
        // store's records into this one, so it stays for a person to look at.
        const int old = RecordQueue(settings_.sharedQueuePath).Count();
        if (old > 0)
            outcome.notes.push_back(std::to_string(old) +
                                    " production records of an older "
                                    "version wait in " +
                                    settings_.sharedQueuePath +
                                    ", which does not name their store; left there");
    }
    return outcome;
}

void ProductionLog::Send(ProductionRecord record) {
    const Outcome outcome = Write(record);
    Tell(record, outcome);
}

} // namespace platform
