/*
 * Puts a serial port chooser into a small dialog and passes selection and queries straight to it,
 * so the form keeps no choice of its own.
 */
#include "flasher/CPortaComForm.h"

#include "platform/ui/SerialPortChooser.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace flasher {

using namespace platform;

TPortaComForm::TPortaComForm(QWidget* parent) : QDialog(parent) {
    setObjectName("PortaComForm");
    setWindowTitle("Porta COM");
    chooser_ = new SerialPortChooser("PortaComRadioGroup", "Porta Com", this);
    chooser_->SetDeviceTexts("Dispositivi seriali di questo computer", "Aggiorna");
    auto* close = new QPushButton("Close", this);
    close->setObjectName("CloseBitBtn");
    // Close accepts the dialog without reading anything back; the choice stays in the chooser
    // until PortName or ItemIndex asks for it.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chooser_);
    layout->addWidget(close);
}

void TPortaComForm::SelectPort(const std::string& portName) {
    chooser_->SelectPort(portName);
}

int TPortaComForm::ItemIndex() const {
    return chooser_->ItemIndex();
}

std::string TPortaComForm::PortName() const {
    return chooser_->PortName();
}

} // namespace flasher
