/*
 * Gives the main window's tests their surroundings: a temporary start folder, scripted dialogs, a
 * simulated ECU on a pseudo-terminal and the window itself. A test writes the settings, starts the
 * ECU if it needs one and then calls Open(); from there it triggers actions by object name and
 * reads the results from widgets, the dialogs' record or MainFormProbe. The current folder and the
 * port names belong to the whole process, so TearDown() restores the one and clears the other for
 * the next test.
 */
#pragma once

#include "console/config/Appcfg.h"
#include "console/display/PannelloVisore.h"
#include "console/live/PacchettoCons.h"
#include "console/live/ValueText.h"
#include "console/messages/MessageList.h"
#include "console/shell/CMainForm.h"
#include "console/shell/ConsoleSettings.h"
#include "console/shell/LoadMessages.h"
#include "platform/files/Files.h"
#include "platform/serial/PortNames.h"
#include "platform/ui/Application.h"
#include "tests/console/shell/MainFormProbe.h"
#include "tests/console/shell/SavedSettings.h"
#include "tests/support/OnModal.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempFolder.h"
#include "tools/ecusim/ConsoleSim.h"
#include "tools/ecusim/DeviceStreamLayout.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace console;
using namespace ecusim;
using namespace platform;

// SetUp() spells this name out again when it copies the file; the two must stay the same.
inline const std::string kDemoDevice = "CNS_DEMO0001$01.DCN";

// Scripted dialogs that also remember the filter each file dialog was given.
class RecordingDialogs : public ScriptedDialogs {
public:
    std::vector<std::string> filters;
    std::optional<std::string> OpenFile(const std::string& title, const std::string& filter,
                                        const std::string& start) override {
        // Noted before the scripted answer is looked up, so a call counts whatever the answer is.
        filters.push_back(filter);
        return ScriptedDialogs::OpenFile(title, filter, start);
    }
    int Count(const std::string& kind) const {
        int n = 0;
        for (const auto& a : asked)
            n += a.kind == kind;
        return n;
    }
};

// Serves the window thread until `done` holds or the time is up.
inline bool WaitFor(const std::function<bool()>& done, int ms = 15000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        // Looked at only after done() has failed, so the condition is tested at least once, even
        // with ms at 0, and once more after the last events served.
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(5);
    }
    return true;
}

// A start folder with the shipped message files and the sample device, the stand-in ECU on
// COM1, and the main window built in it.
// The widest text each shown quantity of the packet can take, in the order the boxes show them.
inline std::vector<std::string> WidestShownValueTexts(const PacchettoCons& packet) {
    // Hidden quantities leave no gap: with 0, 1 and 2 in the packet and 1 hidden, the result holds
    // 0 and 2 at positions 0 and 1. Its positions are therefore not packet indices.
    std::vector<std::string> widest;
    for (int i = 0; i < packet.QuantityCount(); ++i)
        if (packet.IsShown(i))
            widest.push_back(WidestValueText(packet, i));
    return widest;
}

class MainFormRig : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Static, because Qt goes on using argc and argv for as long as the application lives.
        static int argc = 1;
        static char name[] = "test_console_window";
        static char* argv[] = {name, nullptr};
        // A process can hold one application only, and every suite built on this rig comes through
        // here; the first one creates it for all.
        if (!QApplication::instance())
            new Application(argc, argv);
    }

    void SetUp() override {
        // Kept before anything can fail, since TearDown() runs even after a fatal failure in
        // SetUp().
        previous_ = CurrentFolder();
        ASSERT_TRUE(SetCurrentFolder(start.Path()));
        for (const char* file : {"English.dvl", "Italiano.dvl", "CNS_DEMO0001$01.DCN"})
            std::filesystem::copy_file(std::string(DRAVINA_DATA_DIR) + "/" + file, start / file);
        device = start / kDemoDevice;
        english = Texts(start / "English.dvl");
        italiano = Texts(start / "Italiano.dvl");
    }

    void TearDown() override {
        // The window goes before the ECU it may still be talking to. The folder is changed back
        // here, while the temporary one still exists: `start` is destroyed after TearDown().
        form.reset();
        sim.reset();
        PortNames::Clear();
        SetCurrentFolder(previous_);
    }

    static MessageList Texts(const std::string& file) {
        MessageList list;
        LoadMessages(file, list);
        return list;
    }

    // Settings naming a device and a message file, port COM1.
    void WriteSettingsFile(const std::string& deviceFile, const std::string& messages,
                           const std::string& port = "COM1", int baudRate = 38400) {
        ConsoleSettings settings;
        settings.Open(start.Path());
        SettingsFields fields;
        // Read first, so that the fields not set below are written back as they were read.
        settings.ReadSettings(fields);
        fields.ConsoleDeviceFile = deviceFile;
        fields.MessagesFile = messages;
        fields.SerialSettings.portName = port;
        fields.SerialSettings.baudRate = baudRate;
        settings.WriteSettings(fields, nullptr);
    }

    // FILE_NAME or NUMERO_POS of the first settings record with `code`, as saved.
    std::string Saved(const std::string& code, const std::string& field) const {
        return SavedSetting(start.Path(), code, field);
    }

    void StartEcu(const std::function<void(ConsoleOptions&)>& setUp = {}) {
        ConsoleOptions options;
        options.consoleCode = "DEMO0001";
        options.codesGiven = true;
        // Runs after the defaults, so a test can override them as well as add faults.
        if (setUp)
            setUp(options);
        sim = std::make_unique<ConsoleSim>(options, DeviceStreamLayout::Read(device));
        sim->Start();
        // The path comes from the running simulator, so the name can be mapped only now. Settings
        // that name COM1 then lead to it.
        PortNames::Map("COM1", sim->SlavePath());
    }

    void Open() {
        // The new window is built before the old one is destroyed; a test that opens twice resets
        // `form` in between so that the two never overlap.
        form = std::make_unique<TMainForm>();
        form->show();
    }

    // Looks up the object name, not the caption, so it works in either language; null if there is
    // none.
    QAction* Item(const char* name) const { return form->findChild<QAction*>(name); }
    QMenu* Menu(const char* name) const { return form->findChild<QMenu*>(name); }
    QToolButton* Button(const char* name) const { return form->findChild<QToolButton*>(name); }
    QString Panel(int n) const {
        return form->findChild<QLabel*>(QString("StatusPanel%1").arg(n))->text();
    }
    // Empty when there is no viewer or no such box, so it can be polled before the display exists.
    QString Value(int n) const {
        PannelloVisore* viewer = Probe(*form).Viewer();
        QLineEdit* box = viewer ? viewer->ValueBox(n) : nullptr;
        return box ? box->text() : QString();
    }
    bool Running() const { return Probe(*form).Run().Running(); }
    // Needs an open window and an ECU that answers. The run must be on as soon as the trigger
    // returns; the first value has 15 seconds to arrive. A failed ASSERT leaves only this
    // function, and the calling test goes on.
    void StartConsole() {
        Item("AvviaConsole")->trigger();
        ASSERT_TRUE(Running());
        ASSERT_TRUE(WaitFor([&] { return !Value(0).isEmpty(); })) << "no value reached the viewer";
    }

    // Declared first and so destroyed last, after the members that may use files in it.
    TempFolder start;
    std::string device;
    MessageList english;
    MessageList italiano;
    RecordingDialogs dialogs;
    std::unique_ptr<ConsoleSim> sim;
    std::unique_ptr<TMainForm> form;

private:
    std::string previous_;
};
