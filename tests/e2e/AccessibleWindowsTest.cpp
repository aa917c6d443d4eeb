/*
 * Opens the console's main window, its dialogs, the recordings viewer and the flash programmer,
 * and checks that assistive technology finds a name on their controls. UnnamedControls collects
 * the offenders below a widget, and a test passes when that list is empty, printing it otherwise.
 * Modal dialogs are inspected from a handler set with OnModal before the command is triggered. Two
 * further tests compare the value boxes' names with their labels and follow the Tab key round the
 * window.
 */
#include "console/display/COpzioni.h"
#include "console/display/RecordingViewer.h"
#include "console/link/CBaudRateSel.h"
#include "console/link/CSelCOMForm.h"
#include "console/workshop/CDiagnosiForm.h"
#include "console/workshop/CFineLineaForm.h"
#include "flasher/CMainForm.h"
#include "tests/console/shell/MainFormRig.h"
#include "tests/support/AccessibleTree.h"

#include <QDialog>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <fstream>

namespace {

// GoogleTest messages are built on standard streams, which cannot print a QStringList, so it is
// joined one entry a line.
std::string Listed(const QStringList& lines) {
    return lines.join('\n').toStdString();
}

class AccessibleWindowsTest : public MainFormRig {
protected:
    // The settings file and the ECU are put in place before the window opens. The pending events
    // are then handled, so that tests look at a window that has settled.
    void OpenWithDevice() {
        WriteSettingsFile(device, start / "English.dvl");
        StartEcu();
        Open();
        QApplication::processEvents();
    }

    // The unnamed controls of the modal dialog that `command` opens, which is then closed.
    QStringList UnnamedInModal(const char* command) {
        QStringList found;
        // Without this flag a command that opened nothing would return an empty list and pass for
        // a dialog with every control named. It is checked with EXPECT because ASSERT cannot be
        // used in a function that returns a value.
        bool seen = false;
        // Set before the trigger, since a modal dialog holds up the triggering call until it
        // closes. The handler closes it for that reason, and it may refer to the local variables
        // because they outlive that call.
        OnModal([&](QWidget* modal) {
            seen = true;
            QApplication::processEvents();
            found = UnnamedControls(modal);
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        });
        Item(command)->trigger();
        EXPECT_TRUE(seen) << command << " showed no dialog";
        return found;
    }
};

TEST_F(AccessibleWindowsTest, MainWindowAndItsPagesNameEveryControl) {
    OpenWithDevice();
    // The text after << is only evaluated on failure, so the controls are gone through a second
    // time just when there is something to print.
    EXPECT_TRUE(UnnamedControls(form.get()).isEmpty()) << Listed(UnnamedControls(form.get()));
    auto* pages = form->findChild<QTabWidget*>("PageControl");
    pages->setCurrentIndex(1);
    QApplication::processEvents();
    EXPECT_TRUE(UnnamedControls(form.get()).isEmpty()) << Listed(UnnamedControls(form.get()));
    pages->setCurrentIndex(0);

    // Running: the recording and stop buttons show, the value boxes carry values.
    StartConsole();
    QApplication::processEvents();
    EXPECT_TRUE(UnnamedControls(form.get()).isEmpty()) << Listed(UnnamedControls(form.get()));
    Item("FermaConsole")->trigger();
}

TEST_F(AccessibleWindowsTest, ValueBoxesAreNamedAfterTheirQuantities) {
    OpenWithDevice();
    StartConsole();
    PannelloVisore* viewer = Probe(*form).Viewer();
    ASSERT_NE(viewer, nullptr);
    // With no boxes shown the loop below would check nothing and still pass.
    ASSERT_GT(viewer->ShownCount(), 0);
    for (int n = 0; n < viewer->ShownCount(); ++n) {
        // Asks the accessibility interface, which is what a screen reader is told, rather than the
        // widget's own property.
        QAccessibleInterface* box = QAccessible::queryAccessibleInterface(viewer->ValueBox(n));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(QAccessible::Name).toStdString(),
                  viewer->Label(n)->text().toStdString());
        // The name stays when the value changes.
        EXPECT_FALSE(box->text(QAccessible::Value).isEmpty()) << n;
    }
    Item("FermaConsole")->trigger();
    // A new layout names its new boxes.
    Item("Zoom")->trigger();
    // The layout change is let through first. The boxes are then fetched again by index instead of
    // being kept from the loop above, as the new layout has its own.
    QApplication::processEvents();
    for (int n = 0; n < viewer->ShownCount(); ++n)
        EXPECT_EQ(viewer->ValueBox(n)->accessibleName().toStdString(),
                  viewer->Label(n)->text().toStdString());
}

TEST_F(AccessibleWindowsTest, DialogsNameEveryControl) {
    OpenWithDevice();
    // Options need a loaded device; diagnostics and end-of-line data need the ECU's answer.
    for (const char* command : {"Opzioni", "Porta", "BaudRate", "Diagnostica", "FineLinea"}) {
        // A failed expectation does not end the loop, so one run reports on all five dialogs.
        const QStringList found = UnnamedInModal(command);
        EXPECT_TRUE(found.isEmpty()) << command << ":\n" << Listed(found);
    }
}

TEST_F(AccessibleWindowsTest, RecordingsViewerNamesEveryControl) {
    OpenWithDevice();
    const std::string med = start / "_Data01012027101500.med";
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement, before OpenRecording reads it. Binary mode keeps each \r\n as it stands on every
    // platform.
    std::ofstream(med, std::ios::binary) << "a\tb\t\r\n1\t2\r\n3\t4\r\n";
    form->OpenRecording(med);
    auto* viewer = form->findChild<TRecordingViewer*>();
    ASSERT_NE(viewer, nullptr);
    QApplication::processEvents();
    const QStringList found = UnnamedControls(viewer);
    EXPECT_TRUE(found.isEmpty()) << Listed(found);
}

TEST_F(AccessibleWindowsTest, FlashProgrammerNamesEveryControl) {
    // This window stands apart from the console's, so neither a device nor the ECU is set up; the
    // fixture is used for OnModal.
    flasher::TMainForm flash;
    flash.show();
    QApplication::processEvents();
    QStringList found = UnnamedControls(&flash);
    EXPECT_TRUE(found.isEmpty()) << Listed(found);
    for (const char* command : {"PortaCom", "BaudRate"}) {
        // Starts afresh for each command. `found` is shared between rounds, so if a dialog failed
        // to open it would still hold the previous list, and only this flag would tell.
        bool seen = false;
        OnModal([&](QWidget* modal) {
            seen = true;
            QApplication::processEvents();
            found = UnnamedControls(modal);
            qobject_cast<QDialog*>(modal)->reject();
        });
        flash.findChild<QAction*>(command)->trigger();
        EXPECT_TRUE(seen) << command;
        EXPECT_TRUE(found.isEmpty()) << command << ":\n" << Listed(found);
    }
}

// Tab from the first field goes round the window: through the page tabs and the speed buttons.
TEST_F(AccessibleWindowsTest, TabReachesThePageTabsAndTheToolBar) {
    OpenWithDevice();
    // Keyboard focus belongs to the active window; without one, focusWidget() returns null and the
    // loop stops at its first assertion.
    form->activateWindow();
    QApplication::setActiveWindow(form.get());
    QTabBar* tabs = form->findChild<QTabWidget*>("PageControl")->tabBar();
    QToolButton* diagnosis = Button("DiagnosiSpeedButton");
    // The first field: the first value box of the console page.
    PannelloVisore* viewer = Probe(*form).Viewer();
    ASSERT_NE(viewer, nullptr);
    QWidget* first = viewer->ValueBox(0);
    ASSERT_NE(first, nullptr);
    first->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    QStringList trail;
    bool reachedTabs = false;
    bool reachedButtons = false;
    // The focused widget is looked at before Tab is pressed, so step 0 is the first value box. The
    // two targets may come in either order, and the limit of 60 ends the walk if Tab circles
    // without reaching them.
    for (int step = 0; step < 60 && !(reachedTabs && reachedButtons); ++step) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr) << "step " << step;
        reachedTabs = reachedTabs || focused == tabs;
        reachedButtons = reachedButtons || focused == diagnosis;
        // Records the class and object name of each stop, so a failure shows the path Tab took.
        trail << focused->metaObject()->className() + QString(" '") + focused->objectName() + "'";
        QTest::keyClick(focused, Qt::Key_Tab);
        QApplication::processEvents();
    }
    EXPECT_TRUE(reachedTabs) << "Tab never reached the page tabs: " << Listed(trail);
    EXPECT_TRUE(reachedButtons) << "Tab never reached the speed buttons: " << Listed(trail);
}

} // namespace
