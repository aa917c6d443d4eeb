#include "platform/production/RecordSender.h"

#include <QMetaObject>

#include <utility>

namespace platform {

RecordSender::RecordSender(ProductionSettings settings, QObject* parent)
    : QObject(parent), log_(std::move(settings)) {
    worker_ = std::thread([this] { Work(); });
}

RecordSender::~RecordSender() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    worker_.join();
}

void RecordSender::Send(ProductionRecord record) {
    {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(record));
    }
    changed_.notify_all();
}

void RecordSender::Drain() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return pending_.empty() && !writing_; });
}

void RecordSender::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
        if (pending_.empty())
            return;
        ProductionRecord record = std::move(pending_.front());
        pending_.pop_front();
        writing_ = true;
        lock.unlock();
        const ProductionLog::Outcome outcome = log_.Write(record);
        QMetaObject::invokeMethod(
            this, [this, record, outcome] { Tell(record, outcome); }, Qt::QueuedConnection);
        lock.lock();
        writing_ = false;
        changed_.notify_all();
    }
}

} // namespace platform
