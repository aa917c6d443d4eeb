#include "platform/ui/QtUiBridge.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <exception>
#include <memory>

namespace platform {

void QtUiBridge::Call(const std::function<void()>& work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        work();
        return;
    }
    std::exception_ptr failure;
    // Qt hands the call over through its own futexes, which the thread sanitizer cannot see;
    // these two release/acquire pairs say the same in a form it understands (and cost nothing).
    std::atomic<bool> handedOver{false};
    std::atomic<bool> done{false};
    handedOver.store(true, std::memory_order_release);
    QMetaObject::invokeMethod(
        app,
        [&] {
            (void)handedOver.load(std::memory_order_acquire);
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
            done.store(true, std::memory_order_release);
        },
        Qt::BlockingQueuedConnection);
    (void)done.load(std::memory_order_acquire);
    if (failure)
        std::rethrow_exception(failure);
}

void QtUiBridge::Post(std::function<void()> work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        work();
        return;
    }
    // The hand-over said again in a form the thread sanitizer understands, as in Call.
    auto handedOver = std::make_shared<std::atomic<bool>>(false);
    handedOver->store(true, std::memory_order_release);
    QMetaObject::invokeMethod(
        app,
        [handedOver, work = std::move(work)] {
            (void)handedOver->load(std::memory_order_acquire);
            work();
        },
        Qt::QueuedConnection);
}

void QtUiBridge::ServeUntil(const std::function<bool()>& done) {
    QEventLoop loop;
    while (!done())
        loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

} // namespace platform
