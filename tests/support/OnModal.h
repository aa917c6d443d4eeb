#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <type_traits>

using namespace platform;

// Runs `work` on the modal window (of type Window) once it shows, from inside its own event
// loop. `work` must close the window, or the modal run never ends.
template <typename Window = QWidget>
void OnModal(std::type_identity_t<std::function<void(Window*)>> work) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, work] {
        auto* modal = dynamic_cast<Window*>(QApplication::activeModalWidget());
        if (!modal)
            return;
        timer->stop();
        timer->deleteLater();
        work(modal);
    });
    timer->start(5);
}
