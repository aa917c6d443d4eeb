#include "flasher/CPortaComForm.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TPortaComForm::TPortaComForm(QWidget* parent) : QDialog(parent) {
    setObjectName("PortaComForm");
    setWindowTitle("Porta COM");
    auto* box = new QGroupBox("Porta Com", this);
    box->setObjectName("PortaComRadioGroup");
    auto* items = new QVBoxLayout(box);
    group_ = new QButtonGroup(this);
    for (int i = 0; i < 4; ++i) {
        auto* item = new QRadioButton(QString("COM%1").arg(i + 1), box);
        group_->addButton(item, i);
        items->addWidget(item);
    }
    group_->button(0)->setChecked(true);
    auto* close = new QPushButton("Close", this);
    close->setObjectName("CloseBitBtn");
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addWidget(close);
}

int TPortaComForm::ItemIndex() const {
    return group_->checkedId();
}

QString TPortaComForm::ItemText() const {
    return group_->checkedButton()->text();
}
