#include "platform/ui/WindowStop.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace platform {

WindowStop::WindowStop(QObject* parent, std::function<void()> stop)
    : QObject(parent), notifier_(new QSocketNotifier(requests_.Fd(), QSocketNotifier::Read, this)),
      stop_(std::move(stop)) {
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        notifier_->setEnabled(false);
        CloseModalsThenStop();
    });
}

void WindowStop::CloseModalsThenStop() {
    // A box's own run ends only once it is back in the loop that shows the next one: each is
    // closed in turn, and its command ends (a workshop dialog gives its port back) first.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        QTimer::singleShot(10, this, [this] { CloseModalsThenStop(); });
        return;
    }
    stop_();
}

} // namespace platform
