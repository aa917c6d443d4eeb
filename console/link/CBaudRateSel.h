#pragma once

#include "console/link/SerialSettings.h"

#include <QDialog>

class QButtonGroup;

namespace console {

// The baud-rate dialog: one of the rates the console's line runs at.
class TBaudRateForm : public QDialog {
public:
    // Selects the item of the settings' baud rate; a rate not offered leaves the first item.
    TBaudRateForm(QWidget* owner, const SerialSettings& settings);

    int ItemIndex() const;
    void SetItemIndex(int index);
    // The rate of the selected item.
    int BaudRate() const;

    // The rate an item stands for, and the item of a rate (-1 when none offers it).
    static int RateOfItem(int index);
    static int ItemOfRate(int rate);

private:
    QButtonGroup* group_;
};

} // namespace console
