/*
 * Ties one progress window to the life of this object; copying is deleted because two copies would
 * hold the same window.
 */
#pragma once

#include "console/calibration/TransferObserver.h"

#include <QPointer>

class QWidget;

namespace console {

class TTrasfProgr;

// The progress window of a calibration transfer, shown while the transfer runs.
class TransferProgress : public TransferObserver {
public:
    explicit TransferProgress(QWidget* owner) : owner_(owner) {}
    ~TransferProgress() override;
    TransferProgress(const TransferProgress&) = delete;
    TransferProgress& operator=(const TransferProgress&) = delete;

    void Open(const std::string& caption, unsigned maximum) override;
    void SetCaption(const std::string& caption) override;
    void SetPosition(unsigned position) override;
    void Close() override;

private:
    // Not owned: the destructor leaves it alone.
    QWidget* owner_;
    // Turns null when the window is destroyed from elsewhere.
    QPointer<TTrasfProgr> window_;
};

} // namespace console
