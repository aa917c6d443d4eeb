/*
 * Offers one choice through two controls that exclude each other, the radio items and the device
 * list. Clicking an item clears the list's selection, and selecting a device unchecks the items.
 * The choice is stored nowhere else: PortName reads it from the controls, the list first. Refresh
 * rebuilds the list around the current choice, and known_ remembers chosen paths so that they stay
 * listed while the device is absent.
 */
#include "platform/ui/SerialPortChooser.h"

#include "platform/serial/PortNames.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace platform {

namespace {

constexpr int kItems = 4;

// The index counts from 0, so 3 gives "COM4"; it is also the button's id in group_ and its row in
// the grid.
std::string ItemName(int index) {
    return "COM" + std::to_string(index + 1);
}

} // namespace

SerialPortChooser::SerialPortChooser(const QString& groupName, const QString& groupCaption,
                                     QWidget* parent)
    : QWidget(parent) {
    setObjectName("SerialPortChooser");
    auto* box = new QGroupBox(groupCaption, this);
    box->setObjectName(groupName);
    auto* items = new QGridLayout(box);
    group_ = new QButtonGroup(this);
    for (int i = 0; i < kItems; ++i) {
        // The item keeps its caption; the device it stands for is shown beside it.
        auto* item = new QRadioButton(QString::fromStdString(ItemName(i)), box);
        group_->addButton(item, i);
        items->addWidget(item, i, 0);
        auto* device = new QLabel(box);
        device->setObjectName(QString::fromStdString(ItemName(i) + "Device"));
        device->setTextFormat(Qt::PlainText);
        device->setEnabled(false);
        items->addWidget(device, i, 1);
        itemDevices_.push_back(device);
    }
    items->setColumnStretch(1, 1);
    // An item is checked from the start, so PortName gives "COM1" until something else is chosen.
    group_->button(0)->setChecked(true);

    devicesBox_ = new QGroupBox(this);
    devicesBox_->setObjectName("SerialDevicesGroup");
    list_ = new QListWidget(devicesBox_);
    list_->setObjectName("SerialDeviceList");
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    refresh_ = new QPushButton(devicesBox_);
    refresh_->setObjectName("SerialDeviceRefresh");
    // Push buttons in a QDialog are auto-default, so Enter could otherwise press this one instead
    // of the dialog's own default.
    refresh_->setAutoDefault(false);
    auto* refreshRow = new QHBoxLayout;
    refreshRow->addStretch();
    refreshRow->addWidget(refresh_);
    auto* devices = new QVBoxLayout(devicesBox_);
    devices->addWidget(list_);
    devices->addLayout(refreshRow);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(box);
    layout->addWidget(devicesBox_, 1);

    // idClicked follows a click but not setChecked, which is why SetItemIndex clears the list
    // itself.
    connect(group_, &QButtonGroup::idClicked, this, [this] {
        const QSignalBlocker quiet(list_);
        list_->clearSelection();
    });
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] { DeviceChosen(); });
    connect(refresh_, &QPushButton::clicked, this, [this] { Refresh(); });
    Refresh();
}

void SerialPortChooser::SetDeviceTexts(const QString& caption, const QString& refresh) {
    devicesBox_->setTitle(caption);
    refresh_->setText(refresh);
}

void SerialPortChooser::SelectPort(const std::string& portName) {
    for (int i = 0; i < kItems; ++i)
        if (portName == ItemName(i)) {
            SetItemIndex(i);
            return;
        }
    if (!portName.empty() && portName[0] == '/')
        ChooseDevice(portName);
    else
        SetItemIndex(0);
}

int SerialPortChooser::ItemIndex() const {
    return group_->checkedId();
}

void SerialPortChooser::SetItemIndex(int index) {
    // An id without a button, such as -1, gives null, and the choice then stays as it was.
    QAbstractButton* item = group_->button(index);
    if (!item)
        return;
    // While a device is chosen no item is checked, so a signal from the clearing would make
    // DeviceChosen check COM1 before the wanted item.
    const QSignalBlocker quiet(list_);
    list_->clearSelection();
    item->setChecked(true);
}

std::string SerialPortChooser::PortName() const {
    const auto chosen = list_->selectedItems();
    if (!chosen.isEmpty())
        return chosen.front()->data(Qt::UserRole).toString().toStdString();
    // With neither a device nor an item chosen the id is -1, which max turns into 0, "COM1".
    return ItemName(std::max(ItemIndex(), 0));
}

void SerialPortChooser::Refresh() {
    // The choice must be read before the list is cleared, because the selection is its only
    // record.
    const bool deviceChosen = !list_->selectedItems().isEmpty();
    const std::string chosen = PortName();
    // A chosen device joins known_ so that Find lists it even if it has just been unplugged; a
    // chosen item adds nothing.
    if (deviceChosen && std::find(known_.begin(), known_.end(), chosen) == known_.end())
        known_.push_back(chosen);

    for (int i = 0; i < kItems; ++i)
        itemDevices_[i]->setText(
            QString::fromStdString("(" + PortNames::Resolve(ItemName(i)).value_or("") + ")"));

    devices_ = SerialDevices::Find(known_);
    // A selection signal during the rebuild would reach DeviceChosen, which checks COM1 when it
    // finds neither a device nor an item chosen.
    const QSignalBlocker quiet(list_);
    list_->clear();
    for (const SerialDevice& device : devices_) {
        auto* entry = new QListWidgetItem(QString::fromStdString(device.Text()), list_);
        // The bare path travels with the entry, since the visible text has details after it.
        entry->setData(Qt::UserRole, QString::fromStdString(device.path));
        QStringList tip;
        for (const std::string& line : {device.byId, device.description})
            if (!line.empty())
                tip << QString::fromStdString(line);
        entry->setToolTip(tip.join('\n'));
        if (deviceChosen && device.path == chosen)
            entry->setSelected(true);
    }
    FitList();
}

void SerialPortChooser::FitList() {
    // Wide enough for the longest by-id name, within reason; a few rows even when empty.
    constexpr int kMostWidth = 640;
    constexpr int kRows = 4;
    const QFontMetrics metrics = list_->fontMetrics();
    int width = 0;
    for (int i = 0; i < list_->count(); ++i)
        width = std::max(width, metrics.horizontalAdvance(list_->item(i)->text()));
    const int frame = 2 * list_->frameWidth();
    const int scrollBar = list_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // A longest text of 300 with a frame of 2, a scroll bar of 16 and characters of 8 asks for
    // 334; a text of 900 stops at 640.
    list_->setMinimumWidth(
        std::min(width + frame + scrollBar + metrics.averageCharWidth() * 2, kMostWidth));
    list_->setMinimumHeight(kRows * (metrics.height() + 2) + frame);
}

void SerialPortChooser::DeviceChosen() {
    // The user can also deselect the device, which leaves no item checked either; the second
    // branch then falls back to COM1.
    if (!list_->selectedItems().isEmpty())
        UncheckItems();
    else if (ItemIndex() < 0)
        group_->button(0)->setChecked(true); // nothing chosen is no port at all
}

void SerialPortChooser::UncheckItems() {
    // An exclusive group does not let its checked button be unchecked, so the rule is lifted for a
    // moment. Afterwards checkedId is -1, as ItemIndex promises.
    group_->setExclusive(false);
    if (QAbstractButton* checked = group_->checkedButton())
        checked->setChecked(false);
    group_->setExclusive(true);
}

void SerialPortChooser::ChooseDevice(const std::string& path) {
    // Both places that add to known_ list the devices again afterwards, so a path found here
    // already has its entry.
    if (std::find(known_.begin(), known_.end(), path) == known_.end()) {
        known_.push_back(path);
        Refresh();
    }
    for (int i = 0; i < list_->count(); ++i)
        if (list_->item(i)->data(Qt::UserRole).toString().toStdString() == path) {
            // Signals stay on here: the new selection runs DeviceChosen, which unchecks the items.
            list_->setCurrentItem(list_->item(i));
            list_->item(i)->setSelected(true);
            return;
        }
}

} // namespace platform
