/*
 * Drives the main window as a user would: menu items and speed buttons are found by object name
 * and triggered, then titles, text panes, settings and menu states are read back. ScriptedDialogs
 * answers file dialogs from a queue of paths and records file dialogs and message boxes in one
 * list, so an index into asked counts both kinds. Downloads run against a simulated ECU whose
 * device path is mapped to a port name. The settings and data folders are redirected before the
 * window is made, because it reads its settings then.
 */
#include "flasher/CMainForm.h"
#include "flasher/CPortaComForm.h"
#include "flasher/EFlashImage.h"
#include "flasher/ProgramFileCheck.h"
#include "flasher/ProgramSummary.h"
#include "platform/files/Files.h"
#include "platform/serial/PortNames.h"
#include "platform/ui/Application.h"
#include "tests/flasher/SRecordText.h"
#include "tests/support/OnModal.h"
#include "tests/support/PortDialogs.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UserDataHome.h"
#include "tools/ecusim/FlashSim.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

#include <filesystem>
#include <functional>
#include <memory>

using namespace flasher;
using namespace ecusim;
using namespace platform;

namespace {

// Qt allows one application object at a time and widgets need it to exist first, so the tests of
// this process share this one.
Application* app = nullptr;

class MainFormTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Qt's application object keeps a reference to argc and uses argv for as long as it lives,
        // so these are static; plain locals would dangle once this function returned.
        static int argc = 1;
        static char name[] = "test_flasher_window";
        static char* argv[] = {name, nullptr};
        if (!app)
            app = new Application(argc, argv);
    }

    // Runs after the members are built, so the window already exists when the program file is
    // written. The data record holds 32 bytes at 0x100, so its count is 2 address bytes + 32 + 1
    // checksum byte = 35, hex 23, which is why the text shown later starts its second line with
    // S123.
    void SetUp() override {
        kpg = folder / "program.kpg";
        WriteWholeFile(kpg, "S00600004844521B\r\n" + MakeSRecord("S1", 0x100, 2, Bytes(1, 32)) +
                                "\r\nS9030000FC\r\n");
        // A second is 20 ms here, so the exit pause after an error is short.
        form.findChild<QTimer*>("Tempo")->setInterval(20);
    }
    // The port map outlives the fixture; without this a later test could find a port name leading
    // to a simulator that is gone.
    void TearDown() override { PortNames::Clear(); }

    QAction* Item(const char* name) { return form.findChild<QAction*>(name); }
    QString Text(const char* name) { return form.findChild<QPlainTextEdit*>(name)->toPlainText(); }
    QString Status() { return form.findChild<QLabel*>("StatusText")->text(); }
    // Two combinations occur in these tests: open only (true, false, false) when nothing is ready
    // to download, and close plus download (false, true, true) while a file is loaded.
    void ExpectFileMenu(bool open, bool close, bool download) {
        EXPECT_EQ(Item("Apri")->isEnabled(), open);
        EXPECT_EQ(Item("Chiudi")->isEnabled(), close);
        EXPECT_EQ(Item("DownLoad")->isEnabled(), download);
    }
    // The path is queued before the trigger, because the dialog is asked and answered inside it.
    // With nothing queued the dialog counts as cancelled.
    void Open(const std::string& path) {
        dialogs.files.push_back(path);
        Item("Apri")->trigger();
    }
    // Picks an item of the modal dialog's radio group once it shows, then closes it.
    static void ChooseInModal(const char* group, int index) {
        // Opening a modal dialog blocks the caller until it closes, so this must be called before
        // the item is triggered. The timer then fires inside the dialog's own event loop, every 5
        // ms, until a modal widget is there. The group pointer is kept until then, so it has to
        // outlive the call, as a string literal does.
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [timer, group, index] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            // Stopped first so that a second tick cannot act on the dialog. deleteLater is used
            // because the timer is still emitting the signal that runs this lambda, which a plain
            // delete would destroy under it.
            timer->stop();
            timer->deleteLater();
            auto items = modal->findChild<QGroupBox*>(group)->findChildren<QRadioButton*>();
            items.at(index)->click();
            modal->findChild<QAbstractButton*>("CloseBitBtn")->click();
        });
        timer->start(5);
    }
    // Starts a simulated ECU and makes the given port name lead to it. The caller must hold the
    // returned pointer for as long as it downloads or inspects the ECU.
    std::unique_ptr<FlashSim> StartEcu(const std::string& port,
                                       const std::function<void(FlashOptions&)>& setUp = {}) {
        FlashOptions options;
        options.flashOut = folder / "flash.bin";
        // Faults and other options are set before the simulator is built from them.
        if (setUp)
            setUp(options);
        auto sim = std::make_unique<FlashSim>(options);
        // Started before its path is asked for, so that the name is mapped to a line that is being
        // served.
        sim->Start();
        PortNames::Map(port, sim->SlavePath());
        return sim;
    }

    TempFolder folder;
    // The window reads and writes fessolt.conf in a settings folder of this test's, and starts
    // its dialog in a data folder of this test's.
    UserDataHome dataHome{folder / "data"};
    // Both redirections stand before the form, as members are built in order of declaration;
    // placed after it, the window would read the real user's settings. Destruction runs the other
    // way, so the window goes before the folders it uses.
    UserDataHome configHome{folder / "config", "XDG_CONFIG_HOME"};
    std::string kpg;
    ScriptedDialogs dialogs;
    TMainForm form;
};

TEST_F(MainFormTest, StartState) {
    // With no file the title has two spaces before the bracket; once a file has been opened it has
    // one. The tests compare both forms exactly.
    EXPECT_EQ(form.windowTitle(), "Fessolt Marvessa v. 0.0.0.1  [:Senza Titolo]");
    ExpectFileMenu(true, false, false);
    EXPECT_FALSE(Item("BaudRate")->isVisible());
    EXPECT_TRUE(Item("CPU_H8S2345")->isChecked());
    EXPECT_TRUE(Item("CPU_H8S2345")->isVisible());
    for (const char* hidden : {"CPU_H8S2345_14", "CPU_SH7044", "CPU_H83048", "CPU_SH7044F"})
        EXPECT_FALSE(Item(hidden)->isVisible()) << hidden;
    EXPECT_EQ(form.CpuCode(), 1);
    EXPECT_EQ(form.Settings().portName, "COM1");
    EXPECT_EQ(form.Settings().baudRate, 38400);
    // isVisibleTo asks whether the pane would show if the form did, so the answer does not depend
    // on the form being on screen.
    EXPECT_FALSE(form.findChild<QPlainTextEdit*>("VistaFileRichEdit")->isVisibleTo(&form));
    EXPECT_EQ(form.findChild<QToolButton*>("DlSpeedButton")->toolTip(), "DownLoad");
    EXPECT_EQ(form.findChild<QToolButton*>("ApriSpeedButton")->toolTip(), "Apri");
}

TEST_F(MainFormTest, OpenCloseAndTheSpeedButtonAfterClose) {
    Item("Apri")->trigger(); // cancelled
    EXPECT_EQ(form.windowTitle(), "Fessolt Marvessa v. 0.0.0.1  [:Senza Titolo]");
    ExpectFileMenu(true, false, false);
    // The cancelled dialog is recorded too, but no message box follows it.
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].text, "Apri file Q31");

    Open(kpg);
    EXPECT_EQ(form.windowTitle(),
              QString::fromStdString("Fessolt Marvessa v. 0.0.0.1 [:" + kpg + "]"));
    ExpectFileMenu(false, true, true);
    // The file ends its lines with CR LF, while the pane gives its text back with a bare LF.
    EXPECT_TRUE(Text("VistaFileRichEdit").startsWith("S00600004844521B\nS123"));

    Item("Chiudi")->trigger();
    ExpectFileMenu(true, false, false);
    EXPECT_FALSE(form.HasFile());
    EXPECT_TRUE(Text("VistaFileRichEdit").isEmpty());
    // Closing drops the file and its text but leaves its path in the title.
    EXPECT_EQ(form.windowTitle(),
              QString::fromStdString("Fessolt Marvessa v. 0.0.0.1 [:" + kpg + "]"));

    // With an ECU on the line, a download that started would reach it.
    auto sim = StartEcu("COM1");
    // The speed button is pressed although the DownLoad item is disabled and no file is held. It
    // must do nothing: no length bytes reach the ECU, no progress text appears, and asked stays at
    // 2, the cancelled dialog and the successful one.
    form.findChild<QToolButton*>("DlSpeedButton")->click();
    EXPECT_TRUE(sim->Ecu().LengthBytes().empty());
    EXPECT_TRUE(Text("ProgressMonitorRichEdit").isEmpty());
    EXPECT_EQ(dialogs.asked.size(), 2u);
}

TEST_F(MainFormTest, OpenDialogStartsAmongTheSamplesThenWhereTheLastFileWas) {
    Item("Apri")->trigger(); // cancelled: nothing to remember
    Item("Apri")->trigger();
    ASSERT_EQ(dialogs.asked.size(), 2u);
    // The user's data folder is not created in this test, so the dialog falls back to the
    // installed one.
    EXPECT_EQ(dialogs.asked[0].start, InstalledDataFolder());
    EXPECT_EQ(dialogs.asked[1].start, InstalledDataFolder());

    std::filesystem::create_directory(folder / "other");
    const std::string second = folder / "other/second.kpg";
    std::filesystem::copy_file(kpg, second);
    Open(kpg);
    Item("Chiudi")->trigger();
    Open(second);
    Item("Chiudi")->trigger();
    Item("Apri")->trigger();
    ASSERT_EQ(dialogs.asked.size(), 5u);
    // Entries 2 and 3 are the two opens and entry 4 is the last, cancelled one. Each starts where
    // the file before it was: entry 3 in the folder of the first program, entry 4 in "other".
    EXPECT_EQ(dialogs.asked[3].start, folder.Path());
    EXPECT_EQ(dialogs.asked[4].start, folder / "other");
}

// Each window below is a run of its own: it reads fessolt.conf when it is made.
TEST_F(MainFormTest, TheNextRunStartsWhereTheLastFileWasWhileThatFolderIsThere) {
    const std::string data = folder / "data/dravina", config = folder / "config/dravina";
    // The user's data folder has to exist to be preferred over the installed one; the last step
    // below removes it to show that.
    std::filesystem::create_directories(data);
    std::filesystem::create_directory(folder / "programs");
    const std::string program = folder / "programs/p.kpg";
    std::filesystem::copy_file(kpg, program);
    Open(program);
    ASSERT_TRUE(form.HasFile());
    // The folder is saved as soon as the file is opened, not when the window closes, so a second
    // window can read it while the first still lives.
    EXPECT_EQ(ReadWholeFile(config + "/fessolt.conf"), "OPEN_FOLDER=" + folder / "programs" + "\n");

    // A new window is made on each call, as the settings are read at construction. Its dialog is
    // cancelled, so asking does not change what is remembered, and the newest entry in asked is
    // the one it caused.
    auto startOfNextRun = [&] {
        TMainForm next;
        next.findChild<QAction*>("Apri")->trigger();
        return dialogs.asked.back().start;
    };
    EXPECT_EQ(startOfNextRun(), folder / "programs");
    std::filesystem::remove_all(folder / "programs");
    EXPECT_EQ(startOfNextRun(), data); // vanished: the user's data folder
    std::filesystem::remove(config + "/fessolt.conf");
    EXPECT_EQ(startOfNextRun(), data); // none remembered
    std::filesystem::remove_all(folder / "data");
    EXPECT_EQ(startOfNextRun(), InstalledDataFolder());
}

TEST_F(MainFormTest, AFolderThatCannotBeKeptDisturbsNothing) {
    // A plain file takes the place of the settings folder, so creating anything below it fails
    // with "Not a directory". This works only before the first successful open, which would create
    // a real folder there.
    WriteWholeFile(folder / "config", "a file where the settings folder should be");
    testing::internal::CaptureStderr();
    Open(kpg);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "fessolt: cannot save the last folder in " +
                       folder / "config/dravina/fessolt.conf" + ": Not a directory\n");
    EXPECT_TRUE(form.HasFile());
    EXPECT_EQ(form.windowTitle(),
              QString::fromStdString("Fessolt Marvessa v. 0.0.0.1 [:" + kpg + "]"));
    ASSERT_EQ(dialogs.asked.size(), 1u); // no box
    Item("Chiudi")->trigger();
    Item("Apri")->trigger();
    EXPECT_EQ(dialogs.asked.back().start, folder.Path()); // this run still remembers it
}

TEST_F(MainFormTest, WindowsShowTheProgramsOwnIcon) {
    const QImage icon = form.windowIcon().pixmap(32, 32).toImage();
    // Checked first, because two null images compare equal and the comparison below would then
    // pass without an icon.
    ASSERT_FALSE(icon.isNull()) << "the SVG icon engine is missing";
    EXPECT_EQ(icon, QIcon(":/icons/fessolt.svg").pixmap(32, 32).toImage());
}

TEST_F(MainFormTest, AFileThatCannotBeProgrammedLeavesTheWindowAsItWas) {
    const std::string missing = folder / "missing.kpg";
    Open(missing);
    // The first entry is the file dialog, the second the message box with the refusal.
    ASSERT_EQ(dialogs.asked.size(), 2u);
    EXPECT_EQ(dialogs.asked[1].text,
              "Cannot open file \"" + missing + "\": No such file or directory");
    EXPECT_EQ(dialogs.asked[1].caption, "Apri file Q31");
    EXPECT_EQ(form.windowTitle(), "Fessolt Marvessa v. 0.0.0.1  [:Senza Titolo]");
    ExpectFileMenu(true, false, false);
    EXPECT_FALSE(form.HasFile());

    // With a file loaded, a refused one through the speed button keeps the loaded one.
    Open(kpg);
    const QString shown = Text("VistaFileRichEdit");
    const std::string bad = folder / "bad.kpg";
    // The bytes 04, 00, 00 and AB add up to AF, whose complement is 50, so the final 00 is a wrong
    // checksum.
    WriteWholeFile(bad, "S1040000AB00\r\n");
    dialogs.files.push_back(bad);
    // The speed button still opens a file while the Apri item is disabled, which makes it the way
    // to try a second file over a loaded one.
    form.findChild<QToolButton*>("ApriSpeedButton")->click();
    // Two entries from the missing file, one from the good file, then the dialog and the box for
    // the bad one.
    ASSERT_EQ(dialogs.asked.size(), 5u);
    EXPECT_EQ(dialogs.asked[4].text,
              "File \"" + bad + "\", line 1: checksum 00 where the line's bytes give 50");
    EXPECT_EQ(form.windowTitle(),
              QString::fromStdString("Fessolt Marvessa v. 0.0.0.1 [:" + kpg + "]"));
    ExpectFileMenu(false, true, true);
    EXPECT_TRUE(form.HasFile());
    EXPECT_EQ(Text("VistaFileRichEdit"), shown);
}

TEST_F(MainFormTest, CpuItemsCheckOneAtATime) {
    // This item is hidden at the start but still takes a trigger.
    Item("CPU_SH7044F")->trigger();
    EXPECT_EQ(form.CpuCode(), 4);
    EXPECT_TRUE(Item("CPU_SH7044F")->isChecked());
    EXPECT_FALSE(Item("CPU_H8S2345")->isChecked());
    Item("CPU_SH7044F")->trigger(); // the checked one: nothing changes
    EXPECT_TRUE(Item("CPU_SH7044F")->isChecked());
    EXPECT_EQ(form.CpuCode(), 4);
    Item("CPU_H83048")->trigger();
    EXPECT_EQ(form.CpuCode(), 0);
    EXPECT_FALSE(Item("CPU_SH7044F")->isChecked());
}

TEST_F(MainFormTest, PortAndBaudDialogsThenADownloadLeavesTheKernelRate) {
    // Indexes count from 0, so item 2 is COM3. The choice is armed before the trigger, which
    // returns only when the dialog has closed.
    ChooseInModal("PortaComRadioGroup", 2);
    Item("PortaCom")->trigger();
    EXPECT_EQ(form.Settings().portName, "COM3");
    ChooseInModal("BaudRateRadioGroup", 0);
    Item("BaudRate")->trigger();
    EXPECT_EQ(form.Settings().baudRate, 9600);

    auto sim = StartEcu("COM3");
    Open(kpg);
    Item("DownLoad")->trigger();
    EXPECT_EQ(Status(), "DownLoad Completato con successo!!!");
    // The 9600 chosen above does not survive the download: the settings are left at 38400.
    EXPECT_EQ(form.Settings().baudRate, 38400);
    // The 128 KiB image has 4096 blocks, so a block is 32 bytes. The 32 bytes at 0x100 start on a
    // block boundary (0x100 / 32 = 8) and fill exactly one.
    EXPECT_EQ(sim->Ecu().BlocksWritten(), 1);
    EXPECT_TRUE(Text("ProgressMonitorRichEdit").endsWith("DownLoading Programma terminato"));
    // After a download the menu looks as if the file were closed, yet the file is still held.
    ExpectFileMenu(true, false, false);
    EXPECT_TRUE(form.HasFile()); // the speed button can download it again
}

TEST_F(MainFormTest, PortDialogPreselectsTheCurrentPortAndOffersTheDevices) {
    using namespace port_dialog;
    auto sim = StartEcu("COM2"); // as --port COM2=<pty> gives it
    const std::string line = sim->SlavePath();
    // What the dialog shows checked and chosen, then what it chooses.
    struct Shown {
        // Neither default is a value the dialog gives: -1 means no item is checked and an empty
        // string means no device is chosen. If the modal callback never ran, the checks would fail
        // instead of passing by chance.
        int item = -2;
        std::string device = "?";
    };
    // Opens the port dialog, records its state before choose changes it, then closes it. The
    // references captured by the callback stay valid, as the trigger returns only after the dialog
    // has closed.
    auto openDialog = [&](const std::function<void(QWidget*)>& choose) {
        Shown shown;
        OnModal([&](QWidget* modal) {
            shown = {CheckedItem(modal, "PortaComRadioGroup"), ChosenDevice(modal)};
            const auto listed = Listed(modal);
            for (const std::string& system : SystemDevices())
                EXPECT_NE(std::find(listed.begin(), listed.end(), system), listed.end()) << system;
            EXPECT_NE(std::find(listed.begin(), listed.end(), line), listed.end());
            choose(modal);
            modal->findChild<QAbstractButton*>("CloseBitBtn")->click();
        });
        Item("PortaCom")->trigger();
        return shown;
    };
    // The first opening shows COM1, the default; each later one shows the item picked the time
    // before. The order 1, 2, 3, 0 makes every pick differ from what was checked.
    int expected = 0;
    for (int item : {1, 2, 3, 0}) {
        const Shown shown = openDialog(
            [&](QWidget* modal) { Items(modal, "PortaComRadioGroup").at(item)->click(); });
        EXPECT_EQ(shown.item, expected);
        EXPECT_EQ(shown.device, "");
        EXPECT_EQ(form.Settings().portName, "COM" + std::to_string(item + 1));
        expected = item;
    }
    openDialog([&](QWidget* modal) { EXPECT_TRUE(ChooseDevice(modal, line)); });
    EXPECT_EQ(form.Settings().portName, line);
    // With a device chosen no radio item is checked, and closing without a choice keeps the
    // device.
    const Shown again = openDialog([](QWidget*) {});
    EXPECT_EQ(again.item, -1);
    EXPECT_EQ(again.device, line);
    EXPECT_EQ(form.Settings().portName, line);

    // The download goes over the chosen device, with no port name leading to it.
    PortNames::Clear();
    Open(kpg);
    Item("DownLoad")->trigger();
    EXPECT_EQ(Status(), "DownLoad Completato con successo!!!");
    EXPECT_EQ(sim->Ecu().BlocksWritten(), 1);

    // Names the dialog does not know check the first item.
    for (const char* unknown : {"COM7", "ttyUSB0", "com3"}) {
        TPortaComForm dialog(&form);
        dialog.SelectPort(unknown);
        EXPECT_EQ(dialog.ItemIndex(), 0) << unknown;
        EXPECT_EQ(dialog.PortName(), "COM1") << unknown;
    }
}

TEST_F(MainFormTest, FailedDownloadShowsTheBoxAndClearsTheLines) {
    // The simulator spoils its answer to the sync byte: AB comes back where AA, the complement of
    // 55, is awaited.
    auto sim = StartEcu("COM1", [](FlashOptions& o) { o.faults.badSyncEcho = true; });
    Open(kpg);
    form.findChild<QToolButton*>("DlSpeedButton")->click();
    // The file dialog and one error box.
    ASSERT_EQ(dialogs.asked.size(), 2u);
    EXPECT_EQ(dialogs.asked[1].text, "Error 0x0000: Error receiving eco. Retry.\n"
                                     "The boot mode answered 55 with AB where AA was awaited");
    EXPECT_EQ(dialogs.asked[1].caption, "Downloading...");
    EXPECT_EQ(dialogs.asked[1].icon, Dialogs::Icon::Error);
    EXPECT_TRUE(Text("ProgressMonitorRichEdit").isEmpty());
    EXPECT_TRUE(Text("StatRichEdit").isEmpty());
    EXPECT_TRUE(Status().isEmpty());
    ExpectFileMenu(true, false, false);
    // What the ECU holds outlives the clear.
    const QLabel* state = form.findChild<QLabel*>("FlashState");
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(state->isVisibleTo(&form));
    EXPECT_EQ(state->text(), "The ECU's flash is untouched: the ECU keeps the program it had.");
}

// A maker's kernel file that cannot be used stops the download before the port is opened.
TEST_F(MainFormTest, ARefusedKernelFileReachesNoByteOfTheEcu) {
    auto sim = StartEcu("COM1");
    const std::string kernels = folder / "data/dravina/kernels";
    std::filesystem::create_directories(kernels);
    WriteWholeFile(kernels + "/H8S2345.kpg", "S00600004844521B\nS2 not a record\n");
    Open(kpg);
    form.findChild<QToolButton*>("DlSpeedButton")->click();
    ASSERT_EQ(dialogs.asked.size(), 2u);
    // rfind with position 0 tests for a prefix; the reason given after the line number is left
    // open and printed if the check fails.
    EXPECT_EQ(
        dialogs.asked[1].text.rfind("Kernel file \"" + kernels + "/H8S2345.kpg\", line 2: ", 0), 0u)
        << dialogs.asked[1].text;
    EXPECT_EQ(dialogs.asked[1].caption, "Downloading...");
    EXPECT_EQ(sim->BytesReceived(), 0u);
    // Nothing was tried: the file stays ready for another go.
    EXPECT_FALSE(form.findChild<QLabel*>("FlashState")->isVisibleTo(&form));
    // Unlike a download that fails on the line, this one leaves the file loaded and DownLoad
    // enabled.
    ExpectFileMenu(false, true, true);
}

// Open sums the file up as fessolt --check does, for the kernel a download would send.
TEST_F(MainFormTest, OpenShowsTheSummaryOfTheFile) {
    Open(kpg);
    const QString shown = Text("ProgressMonitorRichEdit");
    QString expected;
    // The expected text comes from the same summary code, so this checks that the window shows it
    // in full and for the selected CPU. The two literal checks further down pin part of the
    // content itself.
    for (const std::string& line :
         ProgramSummary::Of(kpg, ProgramFileCheck::Load(kpg), BootKernel::BuiltIn(CpuH8S2345))
             .Lines())
        expected += QString::fromStdString(line) + "\n";
    // The loop adds a line end after the last line too, which the pane's text does not have.
    expected.chop(1);
    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(shown.contains("Non-blank blocks: 1 of 4096")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("Kernel H8S2345: built-in")) << shown.toStdString();

    // A kernel file the download would refuse is said at once.
    const std::string kernels = folder / "data/dravina/kernels";
    std::filesystem::create_directories(kernels);
    // A header alone carries no data, so it is refused as a kernel. The file is read again on each
    // open, so the second one notices it though the first reported the built-in kernel.
    WriteWholeFile(kernels + "/H8S2345.kpg", "S00600004844521B\n");
    Item("Chiudi")->trigger();
    Open(kpg);
    const QStringList lines = Text("ProgressMonitorRichEdit").split('\n');
    EXPECT_TRUE(lines.last().startsWith("Kernel file \"" + QString::fromStdString(kernels)))
        << lines.last().toStdString();
}

} // namespace
