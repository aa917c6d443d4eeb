/*
 * Pairs each push on Qt's stack of override cursors with one pop, so nested scopes end in any
 * order.
 */
#include "platform/ui/BusyCursor.h"

#include <QApplication>
#include <QCursor>
#include <QWidget>
#include <QWindow>

namespace platform {

BusyCursor::BusyCursor() {
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

BusyCursor::~BusyCursor() {
    QApplication::restoreOverrideCursor();
}

BusyWhileSeen::BusyWhileSeen(const QWidget& window) {
    // windowHandle() is null until a native window exists.
    if (window.windowHandle() && window.windowHandle()->isExposed())
        busy_.emplace();
}

void ProcessMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace platform
