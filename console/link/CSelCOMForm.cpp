#include "console/link/CSelCOMForm.h"

#include "console/live/MessageList.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr int kPorts = 4;

} // namespace

TSelCOMForm::TSelCOMForm(QWidget* owner, const MessageList* messages)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      messages_(messages) {
    setObjectName("SelCOMForm");
    setWindowTitle("Seleziona COM");
    auto* box = new QGroupBox("COM", this);
    box->setObjectName("SelCOMRadioGroup");
    auto* items = new QVBoxLayout(box);
    group_ = new QButtonGroup(this);
    for (int i = 0; i < kPorts; ++i) {
        auto* item = new QRadioButton(QString("COM%1").arg(i + 1), box);
        group_->addButton(item, i);
        items->addWidget(item);
    }
    group_->button(0)->setChecked(true);
    auto* close = new QPushButton("OK", this);
    close->setObjectName("CloseSelCOMBitBtn");
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addWidget(close);
}

void TSelCOMForm::SelectPort(const std::string& portName) {
    for (int i = 0; i < kPorts; ++i)
        if (portName == "COM" + std::to_string(i + 1)) {
            SetItemIndex(i);
            return;
        }
    SetItemIndex(0);
}

int TSelCOMForm::ItemIndex() const {
    return group_->checkedId();
}

void TSelCOMForm::SetItemIndex(int index) {
    if (QAbstractButton* item = group_->button(index))
        item->setChecked(true);
}

std::string TSelCOMForm::PortName() const {
    return "COM" + std::to_string(ItemIndex() + 1);
}

void TSelCOMForm::showEvent(QShowEvent* event) {
    if (messages_)
        setWindowTitle(QString::fromStdString(messages_->At(127)));
    QDialog::showEvent(event);
}
