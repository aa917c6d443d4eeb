#pragma once

#include <QDialog>

#include <string>

namespace platform {
class SerialPortChooser;
}

namespace flasher {

// The port dialog: four COM ports or a serial device of the machine, the current port chosen.
class TPortaComForm : public QDialog {
public:
    explicit TPortaComForm(QWidget* parent = nullptr);

    // "COM1" to "COM4" select their item, a device path its entry; any other name the first item.
    void SelectPort(const std::string& portName);
    // The selected item, -1 while a device of the list is chosen.
    int ItemIndex() const;
    // The selected item's text or the chosen device's path.
    std::string PortName() const;

private:
    platform::SerialPortChooser* chooser_;
};

} // namespace flasher
