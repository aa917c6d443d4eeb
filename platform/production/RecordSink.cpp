#include "platform/production/RecordSink.h"

#include <utility>
#include <vector>

namespace platform {

void RecordSink::Listen(QObject* context, Listener listener) {
    std::erase_if(listeners_, [](const Heard& heard) { return heard.bound && !heard.context; });
    listeners_.push_back({context, context != nullptr, std::move(listener)});
}

void RecordSink::Tell(const ProductionRecord& record, const RecordOutcome& outcome) const {
    // A listener may listen to more; those hear the next record.
    const std::vector<Heard> listeners = listeners_;
    for (const Heard& heard : listeners)
        if (!heard.bound || heard.context)
            heard.listener(record, outcome);
}

} // namespace platform
