#pragma once

#include <QDialog>

#include <string>

namespace platform {
class SerialPortChooser;
}

namespace console {

class MessageList;

// The port dialog: one of the four COM ports, or a serial device of the machine.
class TSelCOMForm : public QDialog {
public:
    // `messages` is lent and may be null; with it the caption and the device list's texts come
    // from it when shown.
    TSelCOMForm(QWidget* owner, const MessageList* messages);

    // "COM1" to "COM4" select their item, a device path its entry; any other name the first item.
    void SelectPort(const std::string& portName);
    // The selected item, -1 while a device of the list is chosen.
    int ItemIndex() const;
    void SetItemIndex(int index);
    // The port name of the selected item or the chosen device's path.
    std::string PortName() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    const MessageList* messages_;
    platform::SerialPortChooser* chooser_;
};

} // namespace console
