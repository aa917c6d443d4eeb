/*
 * Lets the user pick one of six fixed baud rates from radio buttons. A rate's position in kRates
 * is also its button id in the group, so the index functions and the static conversions all rest
 * on that one table. The caller reads the choice back with BaudRate once the dialog has closed.
 */
#include "console/link/CBaudRateSel.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <array>

namespace console {

namespace {

// The order is the order on screen, and the first entry is the fallback for an index out of range.
constexpr std::array<int, 6> kRates = {4800, 9600, 19200, 38400, 57600, 115200};

} // namespace

TBaudRateForm::TBaudRateForm(QWidget* owner, const SerialSettings& settings)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName("BaudRateForm");
    setWindowTitle("Baud Rate");
    auto* box = new QGroupBox("Baud Rate", this);
    box->setObjectName("BaudRateRadioGroup");
    auto* items = new QVBoxLayout(box);
    group_ = new QButtonGroup(this);
    for (int i = 0; i < static_cast<int>(kRates.size()); ++i) {
        auto* item = new QRadioButton(QString::number(kRates[i]), box);
        group_->addButton(item, i);
        items->addWidget(item);
    }
    const int item = ItemOfRate(settings.baudRate);
    SetItemIndex(item < 0 ? 0 : item);
    auto* close = new QPushButton("OK", this);
    close->setObjectName("CloseBitBtn");
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addWidget(close);
}

// QButtonGroup gives -1 when nothing is checked, which RateOfItem turns into 4800.
int TBaudRateForm::ItemIndex() const {
    return group_->checkedId();
}

// An index without a button leaves the selection as it was.
void TBaudRateForm::SetItemIndex(int index) {
    if (QAbstractButton* item = group_->button(index))
        item->setChecked(true);
}

int TBaudRateForm::BaudRate() const {
    return RateOfItem(ItemIndex());
}

int TBaudRateForm::RateOfItem(int index) {
    if (index < 0 || index >= static_cast<int>(kRates.size()))
        return kRates[0];
    return kRates[index];
}

// For example 19200 gives 2, while 14400 gives -1, which the constructor replaces with item 0.
int TBaudRateForm::ItemOfRate(int rate) {
    for (int i = 0; i < static_cast<int>(kRates.size()); ++i)
        if (kRates[i] == rate)
            return i;
    return -1;
}

} // namespace console
