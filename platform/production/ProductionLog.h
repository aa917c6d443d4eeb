#pragma once

#include "platform/production/ProductionRecord.h"
#include "platform/production/ProductionSettings.h"
#include "platform/production/RecordOutcome.h"
#include "platform/production/RecordSink.h"

#include <map>
#include <string>
#include <vector>

namespace platform {

// Writes the records of a station into its store; while the store cannot take them they
// wait in the queue and go with the next record. Never throws: the operation a record tells
// of is over and stays as it ended.
class ProductionLog : public RecordSink {
public:
    using Outcome = RecordOutcome;

    explicit ProductionLog(ProductionSettings settings);

    // Fills in the station, when the record has none, and writes the record with whatever
    // waits in the queue. The outcome of an operation's end also counts what went with its
    // start through this log.
    Outcome Write(ProductionRecord& record);
    // Writes it at once, and tells the listeners how it went.
    void Send(ProductionRecord record) override;
    const ProductionSettings& Settings() const { return settings_; }

private:
    Outcome Store(ProductionRecord& record);

    ProductionSettings settings_;
    // What the starts written here sent and met, told with their ends.
    struct Earlier {
        int sent = 0;
        std::vector<std::string> notes;
    };
    std::map<std::string, Earlier> started_;
};

} // namespace platform
