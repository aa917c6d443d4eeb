#pragma once

#include <QWidget>

class QProgressBar;

namespace console {

// The transfer progress window: a bar that a block transfer moves while it runs. It shows
// itself, centred and on top, as soon as it is created; the caller sets caption and bar.
class TTrasfProgr : public QWidget {
public:
    explicit TTrasfProgr(QWidget* owner);

    QProgressBar* ProgressBar1() const { return progressBar1_; }

private:
    QProgressBar* progressBar1_;
};

} // namespace console
