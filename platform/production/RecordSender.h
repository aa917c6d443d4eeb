#pragma once

#include "platform/production/ProductionLog.h"

#include <QObject>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace platform {

// A window's way to the production store: records are written one after another on a
// thread of their own, so that a slow or unreachable store never holds the window; each
// outcome comes back in the thread that made the sender. The one the program made is
// Instance(); records made while there is none are written by nobody.
class RecordSender : public QObject {
    Q_OBJECT
public:
    explicit RecordSender(ProductionSettings settings, QObject* parent = nullptr);
    // Writes what was handed over before it goes.
    ~RecordSender() override;

    static RecordSender* Instance();
    void Send(ProductionRecord record);
    // Waits until every record handed over is written; for tests and the program's end.
    void Drain();

signals:
    void Written(const platform::ProductionRecord& record,
                 const platform::ProductionLog::Outcome& outcome);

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
