/*
 * Lets the user pick one of three baud rates from radio buttons. The chosen button's id is its
 * index in kRates, so the order of that array sets both the buttons and the lookup.
 */
#include "flasher/CBaudRateForm.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace flasher {

namespace {

constexpr int kRates[] = {9600, 19200, 38400};

} // namespace

TBaudRateForm::TBaudRateForm(QWidget* parent) : QDialog(parent) {
    setObjectName("BaudRateForm");
    setWindowTitle("Baud Rate");
    auto* box = new QGroupBox("Baud Rate", this);
    box->setObjectName("BaudRateRadioGroup");
    auto* items = new QVBoxLayout(box);
    group_ = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        auto* item = new QRadioButton(QString::number(kRates[i]), box);
        group_->addButton(item, i);
        items->addWidget(item);
    }
    // With one button checked from the start in an exclusive group, checkedId never gives -1,
    // which BaudRate would use as an index.
    group_->button(2)->setChecked(true);
    auto* close = new QPushButton("Close", this);
    close->setObjectName("CloseBitBtn");
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addWidget(close);
}

int TBaudRateForm::ItemIndex() const {
    return group_->checkedId();
}

int TBaudRateForm::BaudRate() const {
    return kRates[ItemIndex()];
}

} // namespace flasher
