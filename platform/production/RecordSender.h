#pragma once

#include "platform/production/ProductionLog.h"
#include "platform/production/RecordSink.h"

#include <QObject>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace platform {

// A window's way to the production store: records are written one after another on a
// thread of their own, so that a slow or unreachable store never holds the window; each
// outcome comes back to the listeners in the thread that made the sender. The program makes
// one and hands it to its windows.
class RecordSender : public QObject, public RecordSink {
public:
    explicit RecordSender(ProductionSettings settings, QObject* parent = nullptr);
    // Writes what was handed over before it goes.
    ~RecordSender() override;

    void Send(ProductionRecord record) override;
    // Waits until every record handed over is written; for tests and the program's end.
    void Drain();

private:
    void Work();

    ProductionLog log_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<ProductionRecord> pending_;
    bool writing_ = false;
    bool stopping_ = false;
    std::thread worker_;
};

} // namespace platform
