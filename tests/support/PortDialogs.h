#pragma once

#include <QAbstractButton>
#include <QGroupBox>
#include <QListWidget>
#include <QRadioButton>
#include <QSerialPortInfo>
#include <QWidget>

#include <string>
#include <vector>

using namespace platform;

// What a port dialog offers and has chosen, read from its widgets.
namespace port_dialog {

inline QListWidget* List(const QWidget* dialog) {
    return dialog->findChild<QListWidget*>("SerialDeviceList");
}

// The device paths listed, in order.
inline std::vector<std::string> Listed(const QWidget* dialog) {
    std::vector<std::string> paths;
    QListWidget* list = List(dialog);
    for (int i = 0; i < list->count(); ++i)
        paths.push_back(list->item(i)->data(Qt::UserRole).toString().toStdString());
    return paths;
}

// The line shown for `path`, or empty when it is not listed.
inline std::string TextOf(const QWidget* dialog, const std::string& path) {
    QListWidget* list = List(dialog);
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(Qt::UserRole).toString().toStdString() == path)
            return list->item(i)->text().toStdString();
    return {};
}

// The chosen device's path, or empty.
inline std::string ChosenDevice(const QWidget* dialog) {
    const auto chosen = List(dialog)->selectedItems();
    return chosen.isEmpty() ? std::string()
                            : chosen.front()->data(Qt::UserRole).toString().toStdString();
}

// Clicks the entry of `path`, as a user does; false when it is not listed.
inline bool ChooseDevice(const QWidget* dialog, const std::string& path) {
    QListWidget* list = List(dialog);
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(Qt::UserRole).toString().toStdString() == path) {
            list->setCurrentItem(list->item(i));
            return true;
        }
    return false;
}

inline QList<QRadioButton*> Items(const QWidget* dialog, const char* group) {
    return dialog->findChild<QGroupBox*>(group)->findChildren<QRadioButton*>();
}

// The checked radio item, -1 when none is.
inline int CheckedItem(const QWidget* dialog, const char* group) {
    const auto items = Items(dialog, group);
    for (int i = 0; i < items.size(); ++i)
        if (items[i]->isChecked())
            return i;
    return -1;
}

// The paths the system's own listing reports now.
inline std::vector<std::string> SystemDevices() {
    std::vector<std::string> paths;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        paths.push_back(info.systemLocation().toStdString());
    return paths;
}

} // namespace port_dialog
