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
    if (record.station.empty())
        record.station = settings_.station;
    RecordQueue queue(settings_.queuePath);
    Outcome outcome;
    try {
        if (!settings_.error.empty())
            throw StoreError(settings_.error);
        const auto store = std::make_unique<ProductionStore>(settings_.store);
        store->Migrate();
        bool stored = false;
        // The queue's lock is held only while the store is reachable: appending waits no
        // longer than the store takes to answer.
        queue.Send([&](const std::vector<ProductionRecord>& waiting) {
            // A long outage's records go in transactions of a bounded size; a batch sent
            // again after a failure is kept once.
            constexpr std::size_t kBatch = 1000;
            for (std::size_t from = 0; from < waiting.size(); from += kBatch)
                store->Insert({waiting.begin() + static_cast<std::ptrdiff_t>(from),
                               waiting.begin() + static_cast<std::ptrdiff_t>(
                                                     std::min(waiting.size(), from + kBatch))});
            store->Insert({record});
            outcome.sentFromQueue = static_cast<int>(waiting.size());
            stored = true;
        });
        if (!stored)
            store->Insert({record});
        outcome.waiting = queue.Count();
        return outcome;
    } catch (const std::exception& error) {
        outcome = Outcome{};
        outcome.kept = Outcome::Kept::Queued;
        outcome.reason = error.what();
    }
    std::string error;
    if (!queue.Append(record, error)) {
        outcome.kept = Outcome::Kept::Lost;
        outcome.reason += "; " + error;
    }
    outcome.waiting = queue.Count();
    return outcome;
}

void ProductionLog::Send(ProductionRecord record) {
    const Outcome outcome = Write(record);
    Tell(record, outcome);
}

} // namespace platform
