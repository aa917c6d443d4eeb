#pragma once

#include "platform/ui/SerialDevices.h"

#include <QString>
#include <QWidget>

#include <string>
#include <vector>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace platform {

// The choice of both programs' port dialogs: the radio group of COM1 to COM4, each beside the
// device it stands for, and below it the serial devices of the machine with a refresh button.
// One port is chosen at a time, an item or a listed device.
class SerialPortChooser : public QWidget {
public:
    // The radio group is named `groupName` and captioned `groupCaption`.
    SerialPortChooser(const QString& groupName, const QString& groupCaption, QWidget* parent);

    void SetDeviceTexts(const QString& caption, const QString& refresh);

    // "COM1" to "COM4" check their item; a device path chooses its entry, listed even while the
    // device is absent so that closing unchanged keeps it; any other name checks "COM1".
    void SelectPort(const std::string& portName);
    // The checked item, or -1 while a listed device is chosen.
    int ItemIndex() const;
    void SetItemIndex(int index);
    // "COM1" to "COM4", or the chosen device's path.
    std::string PortName() const;

    // Lists the devices again and shows where COM1 to COM4 lead now; the choice stays.
    void Refresh();
    const std::vector<SerialDevice>& Devices() const { return devices_; }

private:
    void DeviceChosen();
    void FitList();
    void UncheckItems();
    void ChooseDevice(const std::string& path);

    QButtonGroup* group_;
    std::vector<QLabel*> itemDevices_;
    QGroupBox* devicesBox_;
    QListWidget* list_;
    QPushButton* refresh_;
    std::vector<std::string> known_;
    std::vector<SerialDevice> devices_;
};

} // namespace platform
