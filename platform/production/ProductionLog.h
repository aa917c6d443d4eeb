#pragma once

#include "platform/production/ProductionRecord.h"
#include "platform/production/ProductionSettings.h"

#include <string>

namespace platform {

// Writes the records of a station into its store; while the store cannot take them they
// wait in the queue and go with the next record. Never throws: the operation a record tells
// of is over and stays as it ended.
class ProductionLog {
public:
    struct Outcome {
        enum class Kept { Stored, Queued, Lost };
        Kept kept = Kept::Stored;
        // Why the store did not take it (Queued), or why neither store nor queue did (Lost).
        std::string reason;
        // Records of earlier operations that reached the store with this one.
        int sentFromQueue = 0;
        // Records that wait in the queue afterwards, this one included.
        int waiting = 0;
    };

    explicit ProductionLog(ProductionSettings settings);

    // Fills in the station, when the record has none, and writes the record with whatever
    // waits in the queue.
    Outcome Write(ProductionRecord& record);
    const ProductionSettings& Settings() const { return settings_; }

private:
    ProductionSettings settings_;
};

} // namespace platform
