/*
 * Pushes a wait cursor on Qt's override stack and pops it on destruction; also runs pending events
 * on request.
 */
#include "platform/ui/BusyCursor.h"

#include <QApplication>
#include <QCursor>

namespace platform {

BusyCursor::BusyCursor() {
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

BusyCursor::~BusyCursor() {
    QApplication::restoreOverrideCursor();
}

void ProcessMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace platform
