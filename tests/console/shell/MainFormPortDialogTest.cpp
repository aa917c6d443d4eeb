/*
 * Takes a serial device chosen in the port dialog through its whole life: picked from the list,
 * held in the session's fields, saved when the window closes, and used by a second window to reach
 * the ECU. The port names are cleared before that second window opens, so that only the saved path
 * can lead to the line. The checks on the dialog run in OnModal callbacks, each set up before the
 * menu item that opens the dialog is triggered.
 */
#include "tests/console/shell/MainFormRig.h"

#include "console/messages/AddedMessages.h"
#include "tests/support/PortDialogs.h"
#include "tools/ecusim/PtyPair.h"

#include <QGroupBox>
#include <QPushButton>

#include <algorithm>

using namespace console;
using namespace ecusim;

namespace {

using Answer = Dialogs::Answer;
using namespace port_dialog;
using namespace platform;

bool Has(const std::vector<std::string>& paths, const std::string& path) {
    return std::find(paths.begin(), paths.end(), path) != paths.end();
}

class MainFormPortDialogTest : public MainFormRig {};

TEST_F(MainFormPortDialogTest, AChosenDeviceIsSavedAndServesTheNextStartWithoutTheCommandLine) {
    WriteSettingsFile(device, start / "English.dvl");
    StartEcu();
    // As `--port COM2=<the ECU's pty>` leaves it.
    PortNames::Clear();
    ASSERT_TRUE(PortNames::AddMapping("COM2=" + sim->SlavePath()));
    const std::string ecuLine = sim->SlavePath();
    // A second line that no port name leads to yet; it plays the device plugged in while the
    // dialog is open.
    PtyPair pluggedLater;
    Open();
    ASSERT_EQ(form->Session().Fields().SerialSettings.portName, "COM1");

    // The callback uses EXPECT throughout: a failed ASSERT would return before the click that
    // closes the dialog.
    OnModal([&](QWidget* modal) {
        EXPECT_EQ(modal->windowTitle().toStdString(), english[127]);
        EXPECT_EQ(modal->findChild<QGroupBox*>("SerialDevicesGroup")->title().toStdString(),
                  english[AddedMessage::PortDialogDevices]);
        auto* refresh = modal->findChild<QPushButton*>("SerialDeviceRefresh");
        EXPECT_EQ(refresh->text().toStdString(), english[AddedMessage::PortDialogRefresh]);
        EXPECT_EQ(CheckedItem(modal, "SelCOMRadioGroup"), 0);
        EXPECT_EQ(modal->findChild<QLabel*>("COM2Device")->text().toStdString(),
                  "(" + ecuLine + ")");

        const auto listed = Listed(modal);
        for (const std::string& system : SystemDevices())
            EXPECT_TRUE(Has(listed, system)) << system;
        EXPECT_TRUE(Has(listed, ecuLine));
        EXPECT_FALSE(Has(listed, pluggedLater.SlavePath()));

        EXPECT_TRUE(PortNames::AddMapping("COM4=" + pluggedLater.SlavePath()));
        refresh->click();
        // The list is read again, since `listed` dates from before the mapping.
        EXPECT_TRUE(Has(Listed(modal), pluggedLater.SlavePath()));

        EXPECT_TRUE(ChooseDevice(modal, ecuLine));
        // A device chosen by path leaves no COM button checked; -1 stands for none.
        EXPECT_EQ(CheckedItem(modal, "SelCOMRadioGroup"), -1);
        modal->findChild<QAbstractButton*>("CloseSelCOMBitBtn")->click();
    });
    Item("Porta")->trigger();
    EXPECT_EQ(form->Session().Fields().SerialSettings.portName, ecuLine);
    EXPECT_EQ(Saved("1", "FILE_NAME"), "COM1"); // written at the close

    dialogs.answers = {Answer::Yes};
    form->close();
    ASSERT_TRUE(form->Closed());
    EXPECT_EQ(Saved("1", "FILE_NAME"), ecuLine);
    // The speed WriteSettingsFile() put there by default has to survive the change of port.
    EXPECT_EQ(Saved("1", "NUMERO_POS"), "38400");

    // The next start has no --port: the settings lead to the ECU.
    form.reset();
    PortNames::Clear();
    Open();
    ASSERT_EQ(form->Session().Fields().SerialSettings.portName, ecuLine);
    OnModal([&](QWidget* modal) {
        EXPECT_EQ(ChosenDevice(modal), ecuLine);
        EXPECT_EQ(CheckedItem(modal, "SelCOMRadioGroup"), -1);
        modal->findChild<QAbstractButton*>("CloseSelCOMBitBtn")->click();
    });
    // Closing the dialog with nothing touched must keep the device.
    Item("Porta")->trigger();
    EXPECT_EQ(form->Session().Fields().SerialSettings.portName, ecuLine);
    // The proof that the saved path works: this waits for a value from the ECU, which has been
    // running since the first window.
    StartConsole();
}

} // namespace
