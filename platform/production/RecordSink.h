#pragma once

#include "platform/production/ProductionRecord.h"
#include "platform/production/RecordOutcome.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

namespace platform {

// Where a program's production records go: a window's sender, which writes them on a thread of
// its own, or the log a command writes through at once. Whoever listens hears what became of
// each record, in the thread that made the sink.
class RecordSink {
public:
    using Listener =
        std::function<void(const ProductionRecord& record, const RecordOutcome& outcome)>;

    RecordSink() = default;
    RecordSink(const RecordSink&) = default;
    RecordSink& operator=(const RecordSink&) = default;
    virtual ~RecordSink() = default;

    virtual void Send(ProductionRecord record) = 0;
    // `listener` hears the outcome of every record sent from now on, as long as `context` lives
    // (none: as long as the sink does).
    void Listen(QObject* context, Listener listener);

protected:
    void Tell(const ProductionRecord& record, const RecordOutcome& outcome) const;

private:
    struct Heard {
        QPointer<QObject> context;
        bool bound = false;
        Listener listener;
    };
    std::vector<Heard> listeners_;
};

} // namespace platform
