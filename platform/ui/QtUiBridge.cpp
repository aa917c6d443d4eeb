#include "platform/ui/QtUiBridge.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <exception>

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

} // namespace platform
