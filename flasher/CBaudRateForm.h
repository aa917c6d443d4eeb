#pragma once

#include <QDialog>

class QButtonGroup;

namespace flasher {

// The baud-rate dialog: 9600, 19200 or 38400, the third chosen at start.
class TBaudRateForm : public QDialog {
public:
    explicit TBaudRateForm(QWidget* parent = nullptr);

    int ItemIndex() const;
    int BaudRate() const;

private:
    QButtonGroup* group_;
};

} // namespace flasher
