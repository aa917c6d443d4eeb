/*
 * Lets the user pick a serial port in a small dialog whose selection is kept by a
 * SerialPortChooser; the item and port calls are passed on to it. The constructor sets built-in
 * texts, and showEvent replaces them from the message list when there is one. The dialog keeps
 * only a pointer to that list, so the list must outlive it.
 */
#include "console/link/CSelCOMForm.h"

#include "console/messages/MessageList.h"
#include "console/messages/MessageNumbers.h"
#include "platform/ui/SerialPortChooser.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace console {

using namespace platform;

// With only the title hint beside CustomizeWindowHint, the title bar is asked for without a close
// button.
TSelCOMForm::TSelCOMForm(QWidget* owner, const MessageList* messages)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      messages_(messages) {
    setObjectName("SelCOMForm");
    setWindowTitle("Seleziona COM");
    chooser_ = new SerialPortChooser("SelCOMRadioGroup", "COM", this);
    chooser_->SetDeviceTexts("Dispositivi seriali di questo computer", "Aggiorna");
    auto* close = new QPushButton("OK", this);
    close->setObjectName("CloseSelCOMBitBtn");
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chooser_);
    layout->addWidget(close);
}

void TSelCOMForm::SelectPort(const std::string& portName) {
    chooser_->SelectPort(portName);
}

int TSelCOMForm::ItemIndex() const {
    return chooser_->ItemIndex();
}

void TSelCOMForm::SetItemIndex(int index) {
    chooser_->SetItemIndex(index);
}

std::string TSelCOMForm::PortName() const {
    return chooser_->PortName();
}

void TSelCOMForm::showEvent(QShowEvent* event) {
    if (messages_) {
        // Read at each showing, so messages changed since construction are picked up.
        setWindowTitle(QString::fromStdString(messages_->At(Msg::SelectComPort)));
        // A list that lacks the added messages keeps the designed texts.
        if (messages_->Count() > Msg::PortDialogRefresh)
            chooser_->SetDeviceTexts(QString::fromStdString(messages_->At(Msg::PortDialogDevices)),
                                     QString::fromStdString(messages_->At(Msg::PortDialogRefresh)));
    }
    QDialog::showEvent(event);
}

} // namespace console
