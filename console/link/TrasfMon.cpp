/*
 * Builds the fixed-size progress window, with its bar running from 0 to 100, and shows it from the
 * constructor.
 */
#include "console/link/TrasfMon.h"

#include <QGuiApplication>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace console {

TTrasfProgr::TTrasfProgr(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                         Qt::WindowTitleHint | Qt::WindowStaysOnTopHint) {
    setObjectName("TrasfProgr");
    setWindowTitle("Progress");
    progressBar1_ = new QProgressBar(this);
    progressBar1_->setObjectName("ProgressBar1");
    progressBar1_->setRange(0, 100);
    progressBar1_->setValue(0);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(progressBar1_);
    setFixedSize(360, 60);
    // The size must be fixed before this, since rect() supplies the half-width and half-height
    // that centre the window. Without a primary screen the window is not moved.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
}

} // namespace console
