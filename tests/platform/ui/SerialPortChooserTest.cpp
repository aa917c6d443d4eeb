/*
 * Drives SerialPortChooser through its widgets: the tests click items, pick devices from the list
 * and read back the port name that results. Pseudo-terminals act as adapters, and mappings in
 * PortNames bring their paths into the list. The list is filled when the chooser is built and
 * again on refresh, so a mapping has to be added before one of these to be seen. The last test
 * works without widgets and checks how a device's by-id link and USB ids become its text.
 */
#include "platform/ui/SerialPortChooser.h"
#include "platform/serial/PortNames.h"
#include "platform/ui/Application.h"
#include "platform/ui/SerialDevices.h"
#include "tests/support/PortDialogs.h"
#include "tests/support/TempFolder.h"
#include "tools/ecusim/PtyPair.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <filesystem>
#include <memory>

using namespace ecusim;

namespace {

using namespace port_dialog;
using namespace platform;

bool Has(const std::vector<std::string>& paths, const std::string& path) {
    return std::find(paths.begin(), paths.end(), path) != paths.end();
}

class Chooser : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "test_platform_ui_serial";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance())
            new Application(argc, argv);
    }
    // The mappings are shared by the whole process, so one left over would add devices to the next
    // test's list.
    void SetUp() override { PortNames::Clear(); }
    void TearDown() override { PortNames::Clear(); }

    // Builds a chooser from the mappings present now. The previous one is destroyed by the
    // assignment, so a reference from an earlier call must not be used afterwards.
    SerialPortChooser& Make() {
        chooser = std::make_unique<SerialPortChooser>("Group", "COM", nullptr);
        return *chooser;
    }
    // Labels count from 1 while the items are indexed from 0: COM1Device belongs to item 0. The
    // label is used unchecked, so n must name an existing one.
    QString ItemDevice(int n) const {
        return chooser->findChild<QLabel*>(QString("COM%1Device").arg(n))->text();
    }

    std::unique_ptr<SerialPortChooser> chooser;
};

TEST_F(Chooser, OffersTheSystemsDevicesThenTheMappedOnesAndShowsWhereEachItemLeads) {
    PtyPair first, second;
    ASSERT_TRUE(PortNames::AddMapping("COM1=" + first.SlavePath()));
    ASSERT_TRUE(PortNames::AddMapping("COM7=" + second.SlavePath()));
    Make();

    // Both sides are sorted because the two listings need not agree on order. Only a copy of the
    // chooser's entries is sorted; listed keeps its order for the checks on the last two.
    std::vector<std::string> expected = SystemDevices();
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> listed = Listed(chooser.get());
    ASSERT_EQ(listed.size(), expected.size() + 2);
    // The system's devices first (in their listing order), then the command line's.
    std::vector<std::string> system(listed.begin(), listed.end() - 2);
    std::sort(system.begin(), system.end());
    EXPECT_EQ(system, expected);
    EXPECT_EQ(listed[listed.size() - 2], first.SlavePath());
    EXPECT_EQ(listed.back(), second.SlavePath());
    EXPECT_EQ(TextOf(chooser.get(), first.SlavePath()), first.SlavePath() + " — COM1");

    // Checks nothing on a machine without USB ports. Ids are padded to four hex digits, so 0x403
    // reads 0403.
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        if (info.hasVendorIdentifier() && info.hasProductIdentifier()) {
            const QString usb = QString("%1:%2")
                                    .arg(info.vendorIdentifier(), 4, 16, QChar('0'))
                                    .arg(info.productIdentifier(), 4, 16, QChar('0'));
            EXPECT_NE(
                TextOf(chooser.get(), info.systemLocation().toStdString()).find(usb.toStdString()),
                std::string::npos);
        }

    // Mapping COM7 adds a device to the list but no fifth item. An item without a mapping leads to
    // the ttyS device numbered one lower, as COM2 does to /dev/ttyS1.
    const auto items = Items(chooser.get(), "Group");
    ASSERT_EQ(items.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(items[i]->text(), QString("COM%1").arg(i + 1));
    EXPECT_EQ(ItemDevice(1), QString::fromStdString("(" + first.SlavePath() + ")"));
    EXPECT_EQ(ItemDevice(2), "(/dev/ttyS1)");
    EXPECT_EQ(ItemDevice(4), "(/dev/ttyS3)");
}

TEST_F(Chooser, SelectsTheCurrentPortByNameOrPath) {
    PtyPair mapped;
    ASSERT_TRUE(PortNames::AddMapping("COM2=" + mapped.SlavePath()));
    struct Case {
        std::string current;
        int item;           // checked item, -1 for a device
        std::string device; // chosen device
        std::string after;  // port name when closed unchanged
    };
    // A name that matches no item exactly falls back to the first: COM7 is beyond the four, com2
    // differs in case and ttyUSB0 lacks its directory. A full path selects a device instead.
    const std::vector<Case> cases = {
        {"COM1", 0, "", "COM1"},
        {"COM3", 2, "", "COM3"},
        {"COM4", 3, "", "COM4"},
        {"COM7", 0, "", "COM1"},
        {"com2", 0, "", "COM1"},
        {"ttyUSB0", 0, "", "COM1"},
        {"", 0, "", "COM1"},
        {mapped.SlavePath(), -1, mapped.SlavePath(), mapped.SlavePath()},
        // Remembered but unplugged: still offered, so closing unchanged keeps it.
        {"/dev/ttyUSB9", -1, "/dev/ttyUSB9", "/dev/ttyUSB9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        Make().SelectPort(c.current);
        EXPECT_EQ(CheckedItem(chooser.get(), "Group"), c.item);
        EXPECT_EQ(chooser->ItemIndex(), c.item);
        EXPECT_EQ(ChosenDevice(chooser.get()), c.device);
        EXPECT_EQ(chooser->PortName(), c.after);
        const auto listed = Listed(chooser.get());
        // Selecting a path that is already listed must not add it a second time.
        EXPECT_EQ(std::count(listed.begin(), listed.end(), mapped.SlavePath()), 1);
    }
}

TEST_F(Chooser, OneChoiceAtATimeBetweenItemsAndDevices) {
    PtyPair pty;
    ASSERT_TRUE(PortNames::AddMapping("COM1=" + pty.SlavePath()));
    Make().SelectPort("COM2");
    ASSERT_TRUE(ChooseDevice(chooser.get(), pty.SlavePath()));
    EXPECT_EQ(CheckedItem(chooser.get(), "Group"), -1);
    // A device chosen from the list is reported by its path, even though COM1 is mapped to it.
    EXPECT_EQ(chooser->PortName(), pty.SlavePath());

    Items(chooser.get(), "Group")[2]->click();
    EXPECT_EQ(ChosenDevice(chooser.get()), "");
    EXPECT_EQ(chooser->PortName(), "COM3");

    // Taking the device's selection away (Ctrl+click) leaves the first item, never nothing.
    ASSERT_TRUE(ChooseDevice(chooser.get(), pty.SlavePath()));
    List(chooser.get())->clearSelection();
    EXPECT_EQ(CheckedItem(chooser.get(), "Group"), 0);
    EXPECT_EQ(chooser->PortName(), "COM1");
}

TEST_F(Chooser, RefreshFindsNewDevicesAndKeepsTheChoiceWhenItsDeviceIsGone) {
    // Held by pointer so that the pair can be closed in mid-test; the path is copied first because
    // it is still needed after that.
    auto chosen = std::make_unique<PtyPair>();
    const std::string chosenPath = chosen->SlavePath();
    ASSERT_TRUE(PortNames::AddMapping("COM1=" + chosenPath));
    Make();
    ASSERT_TRUE(ChooseDevice(chooser.get(), chosenPath));

    PtyPair later;
    ASSERT_TRUE(PortNames::AddMapping("COM3=" + later.SlavePath()));
    // The list does not follow the mappings by itself; the new device appears only after the
    // refresh button is clicked.
    EXPECT_FALSE(Has(Listed(chooser.get()), later.SlavePath()));
    chooser->findChild<QPushButton*>("SerialDeviceRefresh")->click();
    EXPECT_TRUE(Has(Listed(chooser.get()), later.SlavePath()));
    EXPECT_EQ(ItemDevice(3), QString::fromStdString("(" + later.SlavePath() + ")"));
    EXPECT_EQ(ChosenDevice(chooser.get()), chosenPath);

    // The adapter is pulled out: its entry stays, still chosen, without its port name.
    chosen.reset();
    // The mapping has to go too, since it could list the path again by itself. COM3 is mapped anew
    // because Clear drops every mapping.
    PortNames::Clear();
    ASSERT_TRUE(PortNames::AddMapping("COM3=" + later.SlavePath()));
    chooser->Refresh();
    EXPECT_EQ(ChosenDevice(chooser.get()), chosenPath);
    EXPECT_EQ(TextOf(chooser.get(), chosenPath), chosenPath);
    EXPECT_EQ(ItemDevice(1), "(/dev/ttyS0)");
    EXPECT_EQ(chooser->PortName(), chosenPath);
}

TEST(SerialDevices, ByIdNamesAndUsbIdsTellDevicesApart) {
    PortNames::Clear();
    PtyPair adapter;
    TempFolder byId;
    const std::string link = byId / "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    std::filesystem::create_symlink(adapter.SlavePath(), link);
    // A link whose target does not exist must not disturb the search or be taken for the
    // adapter's.
    std::filesystem::create_symlink("/dev/nowhere", byId / "usb-gone-if00");
    const auto devices = SerialDevices::Find({adapter.SlavePath()}, byId.Path());
    const auto found = std::find_if(devices.begin(), devices.end(), [&](const SerialDevice& d) {
        return d.path == adapter.SlavePath();
    });
    ASSERT_NE(found, devices.end());
    EXPECT_EQ(found->byId, link);
    EXPECT_EQ(found->Text(),
              adapter.SlavePath() + " — usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");

    // The by-id name wins over the description, so ttyACM0 does not appear twice in the second
    // text. Parts that are empty are left out, down to the bare path in the third.
    struct Case {
        SerialDevice device;
        std::string text;
    } cases[] = {
        {{"/dev/ttyUSB0", "", "FT232R USB UART", 0x0403, 0x6001, {}},
         "/dev/ttyUSB0 — FT232R USB UART, 0403:6001"},
        {{"/dev/ttyACM0",
          "/dev/serial/by-id/usb-Arduino-if00",
          "ttyACM0",
          0x2341,
          0x0043,
          {"COM2"}},
         "/dev/ttyACM0 — usb-Arduino-if00, 2341:0043, COM2"},
        {{"/dev/ttyS0", "", "", {}, {}, {}}, "/dev/ttyS0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.device.Text(), c.text);
}

} // namespace
