/*
 * Runs the progress window of a transfer: Open creates it, Open and SetPosition process pending
 * messages so that it keeps painting, and Close destroys it.
 */
#include "console/calibration/TransferProgress.h"

#include "console/link/TrasfMon.h"
#include "platform/ui/BusyCursor.h"

#include <QProgressBar>

#include <climits>

namespace console {

using namespace platform;

TransferProgress::~TransferProgress() {
    Close();
}

void TransferProgress::Open(const std::string& caption, unsigned maximum) {
    Close();
    window_ = new TTrasfProgr(owner_);
    window_->setWindowTitle(QString::fromStdString(caption));
    // The bar takes int, so larger maxima are cut to INT_MAX.
    window_->ProgressBar1()->setRange(0, static_cast<int>(std::min<unsigned>(maximum, INT_MAX)));
    window_->ProgressBar1()->setValue(0);
    window_->repaint();
    ProcessMessages();
}

void TransferProgress::SetCaption(const std::string& caption) {
    if (window_)
        window_->setWindowTitle(QString::fromStdString(caption));
}

void TransferProgress::SetPosition(unsigned position) {
    if (window_)
        window_->ProgressBar1()->setValue(static_cast<int>(std::min<unsigned>(position, INT_MAX)));
    ProcessMessages();
}

void TransferProgress::Close() {
    // Deletion turns the QPointer null, so a second Close deletes null and does nothing.
    delete window_.data();
}

} // namespace console
