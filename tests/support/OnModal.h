#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

// Runs `work` on the modal window once it shows (from inside its own event loop). `work` must
// close the window, or the modal run never ends.
inline void OnModal(std::function<void(QWidget*)> work) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, work] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        timer->stop();
        timer->deleteLater();
        work(modal);
    });
    timer->start(5);
}
