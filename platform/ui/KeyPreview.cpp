/*
 * Watches the key presses of the whole application and offers those meant for one window's widgets
 * to a handler. The filter stays installed from Start to Stop, while on_ alone can suspend it.
 */
#include "platform/ui/KeyPreview.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include <utility>

namespace platform {

KeyPreview::KeyPreview(QWidget* window, Handler handler)
    : window_(window), handler_(std::move(handler)) {}

KeyPreview::~KeyPreview() {
    Stop();
}

void KeyPreview::Start() {
    on_ = true;
    if (!installed_) {
        installed_ = true;
        QCoreApplication::instance()->installEventFilter(this);
    }
}

void KeyPreview::Stop() {
    on_ = false;
    if (installed_) {
        installed_ = false;
        QCoreApplication::instance()->removeEventFilter(this);
    }
}

bool KeyPreview::eventFilter(QObject* watched, QEvent* event) {
    if (on_ && event->type() == QEvent::KeyPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Widgets of another top-level window have a different window() and are skipped, as are
        // receivers that are no widgets.
        if (widget && widget->window() == window_ && handler_(*static_cast<QKeyEvent*>(event)))
            return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace platform
