/*
 * Drives the main window of the console through its menu items, buttons and handlers, with a
 * simulated ECU on the other end of the serial port, and checks what the user would see and what
 * reaches the settings file. A typical test starts the ECU, writes a settings file, opens the
 * window, starts a run and stops it again, as the port is held for as long as the run lasts.
 * Message boxes and file dialogs are scripted through the rig's dialogs object: answers and files
 * are set before the action, and the requests it recorded are compared afterwards. Modal windows
 * are handled by a callback that has to be registered before the action that opens them. Expected
 * texts are looked up by number in the loaded message lists, so the tests follow the language
 * files.
 */
#include "tests/console/shell/MainFormRig.h"

#include "console/calibration/DeviceFileNames.h"
#include "console/display/COpzioni.h"
#include "console/display/FormPerVisualizzazioneDati.h"
#include "console/display/MyCheckBox.h"
#include "console/link/ComPort.h"
#include "console/live/PacchettoCons.h"
#include "console/messages/AddedMessages.h"
#include "tests/support/HeadlessWayland.h"
#include "tests/support/ShorterTimeouts.h"

#include <QDialog>
#include <QGroupBox>
#include <QMdiArea>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QWindow>

#include <cerrno>
#include <optional>
#include <ostream>

using namespace console;
using namespace platform;

namespace {

using Answer = Dialogs::Answer;
using Icon = Dialogs::Icon;

std::string Std(const QString& text) {
    return text.toStdString();
}

const std::string kQtDeviceFilter =
    "Console Files (CNS*.dcn) (Cns*.dcn CNS*.dcn Cns*.DCN CNS*.DCN)";
// Compared literally with the filter the file dialog receives when the ECU reports a code whose
// device file is not found. The last parentheses spell out the four case variants of prefix and
// extension.
const std::string kQtEcuDeviceFilter =
    "Console Files (Cns*.DCN) (Cns*.dcn CNS*.dcn Cns*.DCN CNS*.DCN)";

// Adds the two steps most tests here share: opening with a device that loads, and checking that
// the window is back in its stopped state.
class MainFormConsoleTest : public MainFormRig {
protected:
    // The ECU is started first, with setUp able to change its options, then the settings are
    // written and the window opened on them. The final check means this helper suits only device
    // files that load; a test with a missing file has to do the steps itself. A fatal failure here
    // leaves the helper only, not the calling test.
    void OpenWithDevice(const std::function<void(ConsoleOptions&)>& setUp = {}) {
        StartEcu(setUp);
        WriteSettingsFile(device, start / "English.dvl");
        Open();
        ASSERT_NE(form->Session().ConsolePacket(), nullptr);
    }
    // Describes the window with no run: only the start entry usable, the start button in place of
    // the stop button, and the value boxes emptied so that no old reading looks live.
    void ExpectIdle() {
        EXPECT_FALSE(Running());
        EXPECT_TRUE(Item("AvviaConsole")->isEnabled());
        EXPECT_FALSE(Item("FermaConsole")->isEnabled());
        EXPECT_FALSE(Menu("DataLogger")->menuAction()->isEnabled());
        // isHidden() reads the widget's own flag, so the result does not depend on whether the
        // page or window around the button is on screen.
        EXPECT_FALSE(Button("AvviaConsoleSpeedButton")->isHidden());
        EXPECT_TRUE(Button("FermaConsoleSpeedButton")->isHidden());
        for (int n = 0; n < Probe(*form).Viewer()->ShownCount(); ++n)
            EXPECT_EQ(Value(n), "") << n;
    }
};

TEST_F(MainFormConsoleTest, StartIdentifiesWritesSettingsAndShowsLiveValuesUntilStopped) {
    OpenWithDevice();
    // Read before the start, so that the same key compared after it shows what the start wrote.
    ASSERT_EQ(Saved("3", "NUMERO_POS"), "254");
    StartConsole();

    EXPECT_EQ(form->Session().CalibrationFile(), "GEN_CAL00001$01.DGN");
    // Written with the packet loaded: the channel count is the device's now.
    EXPECT_EQ(Saved("3", "NUMERO_POS"),
              std::to_string(form->Session().ConsolePacket()->QuantityCount()));
    EXPECT_EQ(Saved("0", "FILE_NAME"), device);
    EXPECT_TRUE(Panel(0).startsWith(QString::fromStdString(english[37])));
    EXPECT_EQ(Std(Panel(3)), english[34]);
    // The tick counters were zeroed at the start and run on.
    EXPECT_LT(Probe(*form).Run().TickCount(), 200u);
    // Takes the present count and waits for at least three more ticks, which shows a running
    // counter and not one that merely holds a small value.
    const auto ticks = Probe(*form).Run().TickCount();
    EXPECT_TRUE(WaitFor([&] { return Probe(*form).Run().TickCount() > ticks + 2; }));

    Item("FermaConsole")->trigger();
    ExpectIdle();
    EXPECT_EQ(Std(Panel(3)), english[36]);
    EXPECT_TRUE(dialogs.asked.empty());
    // A run makes the data folder current, so the stop has to put the start folder back.
    EXPECT_EQ(CurrentFolder(), start.Path());
}

TEST_F(MainFormConsoleTest, SecondStartWithTheSameEcuReadsTheCodesOnly) {
    OpenWithDevice();
    StartConsole();
    Item("FermaConsole")->trigger();
    // The marker text would be lost if the second start wrote the file again, so finding it intact
    // shows that the known ECU was recognised by its codes.
    WriteWholeFile(start / "C_Cns.cfg", "left alone");

    StartConsole();
    EXPECT_EQ(ReadWholeFile(start / "C_Cns.cfg"), "left alone");
    Item("FermaConsole")->trigger();
}

// What the window makes of each report of a run: its controls and the status texts in the
// language the run started in.
TEST_F(MainFormConsoleTest, RunReportsSetTheConsoleControlsAndStatusTexts) {
    OpenWithDevice();
    StartConsole();
    // Held at a safe point, the worker itself reports nothing while the rows run.
    std::optional<ConsoleRun::Hold> hold(Probe(*form).Run().Suspend());
    WaitFor([] { return false; }, 200);
    const auto e = [&](int n) { return english[n]; };
    // Expected visibility of the four speed buttons. Start and stop share a place in the logic:
    // the rows never expect both buttons of a pair to be visible.
    struct Visible {
        bool avviaConsole, fermaConsole, avviaAcquisizione, fermaAcquisizione;
    };
    // Expected state of the menu entries, plus the DataLogger menu as a whole. It is kept apart
    // from the buttons because the two differ: after "stopping" the acquisition entry is still
    // enabled while its button is hidden.
    struct Enabled {
        bool avviaConsole, fermaConsole, avviaAcquisizione, fermaAcquisizione, dataLogger;
    };
    // One report and its expected effect. An empty optional means the controls are not compared
    // for that row, and panels lists only the status panels to check, as pairs of panel number and
    // text.
    struct Row {
        const char* name;
        std::function<void()> report;
        std::optional<Visible> buttons;
        std::optional<Enabled> items;
        std::vector<std::pair<int, std::string>> panels;
    } rows[] = {
        {"identifying",
         [&] { form->Identifying(); },
         Visible{false, true, true, false},
         Enabled{false, true, true, false, true},
         {}},
        {"streaming",
         [&] { form->Streaming(); },
         {},
         {},
         {{0, e(37) + " " + e(27) + ": 0"}, {3, e(34)}}},
        {"bad checksums",
         [&] { form->BadChecksums(12); },
         {},
         {},
         {{0, e(37) + " " + e(27) + ":12"}}},
        {"recording started",
         [&] { form->RecordingStarted("/r/_Data01.tut"); },
         Visible{false, true, false, true},
         Enabled{false, true, false, true, true},
         {}},
        {"recording tick",
         [&] { form->RecordingTick(42); },
         {},
         {},
         {{2, "42"}, {1, e(29) + ":/r/_Data01.tut"}, {3, e(35)}}},
        {"recording stopped",
         [&] { form->RecordingStopped(); },
         Visible{false, true, true, false},
         Enabled{false, true, true, false, true},
         {{2, e(29) + ":"}, {1, e(28) + ":"}, {3, e(34)}}},
        {"stopping",
         [&] { form->Stopping(); },
         Visible{false, false, false, false},
         Enabled{false, false, true, false, false},
         {}},
        {"stopped",
         [&] { form->Stopped(); },
         Visible{true, false, false, false},
         Enabled{true, false, true, false, false},
         {{0, e(37) + " " + e(27) + ":"}, {1, e(28) + ":"}, {2, e(29) + ":"}, {3, e(36)}}},
    };
    // The rows form one sequence on the same window, so their order matters: "recording stopped"
    // checks the return from the state that "recording started" set up.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.report();
        if (row.buttons) {
            EXPECT_EQ(!Button("AvviaConsoleSpeedButton")->isHidden(), row.buttons->avviaConsole);
            EXPECT_EQ(!Button("FermaConsoleSpeedButton")->isHidden(), row.buttons->fermaConsole);
            EXPECT_EQ(!Button("AvviaAcquisizioneSpeedButton")->isHidden(),
                      row.buttons->avviaAcquisizione);
            EXPECT_EQ(!Button("FermaAcquisizioneSpeedButton")->isHidden(),
                      row.buttons->fermaAcquisizione);
        }
        if (row.items) {
            EXPECT_EQ(Item("AvviaConsole")->isEnabled(), row.items->avviaConsole);
            EXPECT_EQ(Item("FermaConsole")->isEnabled(), row.items->fermaConsole);
            EXPECT_EQ(Item("AvviaAcquisizione")->isEnabled(), row.items->avviaAcquisizione);
            EXPECT_EQ(Item("FermaAcquisizione")->isEnabled(), row.items->fermaAcquisizione);
            EXPECT_EQ(Menu("DataLogger")->menuAction()->isEnabled(), row.items->dataLogger);
        }
        for (const auto& [panel, text] : row.panels)
            EXPECT_EQ(Std(Panel(panel)), text) << "panel " << panel;
    }

    // Values go to the boxes by position and as ready text, decimal comma included; an empty
    // string clears its box.
    form->Values({"1,5", "-7"});
    EXPECT_EQ(Std(Value(0)), "1,5");
    EXPECT_EQ(Std(Value(1)), "-7");
    form->Values({"", ""});
    EXPECT_EQ(Std(Value(0)), "");

    dialogs.asked.clear();
    // Three forms of error text: a numbered message alone, a numbered message with the detail
    // joined directly to it, and number -1, where the detail is the whole text. Message 42 with
    // "ABCD1234" therefore ends in that code without a separator.
    form->Error({41, ""});
    form->Error({42, "ABCD1234"});
    form->Error({-1, "EVariabile: Valore > Max"});
    ASSERT_EQ(dialogs.asked.size(), 3u);
    EXPECT_EQ(dialogs.asked[0].text, e(41));
    EXPECT_EQ(dialogs.asked[1].text, e(42) + "ABCD1234");
    EXPECT_EQ(dialogs.asked[2].text, "EVariabile: Valore > Max");
    for (const auto& box : dialogs.asked) {
        EXPECT_EQ(box.caption, e(109));
        EXPECT_EQ(box.icon, Icon::Error);
    }
    // The recording's box comes from the window's own loop, once the controls show it stopped.
    dialogs.asked.clear();
    // The failure needs a recording in progress, so one is reported first. RecordingFailed then
    // resets the controls before it returns, while the box follows later from the event loop.
    form->RecordingStarted("/r/_Data02.tut");
    form->RecordingFailed("/r/_Data02.med", ENOSPC);
    // Must be checked before any events are processed, as the box is still pending at this point.
    EXPECT_TRUE(dialogs.asked.empty());
    EXPECT_TRUE(Item("AvviaAcquisizione")->isEnabled());
    EXPECT_EQ(Std(Panel(3)), e(34));
    ASSERT_TRUE(WaitFor([&] { return !dialogs.asked.empty(); }));
    EXPECT_EQ(dialogs.asked[0].text,
              e(AddedMessage::RecordingStopped) + "/r/_Data02.med: No space left on device");
    EXPECT_EQ(dialogs.asked[0].caption, e(2));

    // The worker is let go before the stop, so that it can run on to its end. The stop is then
    // called as a handler, because triggering a disabled action does nothing.
    hold.reset();
    // The rows left the Ferma entry disabled.
    form->FermaConsoleClick();
    ExpectIdle();
}

// The file dialogs of a running console start among its recordings, as the data folder is the
// current folder while it runs.
TEST_F(MainFormConsoleTest, FileDialogsDuringARunStartInTheDataFolder) {
    OpenWithDevice();
    StartConsole();
    Item("Linguaggio")->trigger();
    ASSERT_FALSE(dialogs.asked.empty());
    // The path is made canonical because the system reports the current folder with symbolic links
    // resolved, and the temporary start folder may lie behind one.
    EXPECT_EQ(dialogs.asked.back().start, std::filesystem::canonical(start / "DatiCons").string());
    Item("FermaConsole")->trigger();
    Item("Linguaggio")->trigger();
    EXPECT_EQ(dialogs.asked.back().start, start.Path());
}

// One way for the identification to fail, with the box it must produce.
struct IdentifyFailure {
    const char* name;
    std::string noAnswer; // command letters the ECU leaves unanswered
    // True when another ComPort opens the same settings before the start, so the console finds its
    // port taken.
    bool portHeld;
    // Number of the expected text in the English message list; the caption below is a number in
    // the same list.
    int text;
    int caption;
};

// Named in the test list by its row, not by its bytes.
void PrintTo(const IdentifyFailure& row, std::ostream* out) {
    *out << row.name;
}

class IdentificationFailure : public MainFormConsoleTest,
                              public ::testing::WithParamInterface<IdentifyFailure> {
protected:
    // The failures wait out the link's time-outs five times over.
    ShorterTimeouts shorter;
};

// Makes the start fail in the way the row says, then expects exactly one error box, no run, no
// calibration file and a port that can be opened again.
TEST_P(IdentificationFailure, EachShowsItsBox) {
    const IdentifyFailure& c = GetParam();
    OpenWithDevice([&](ConsoleOptions& o) { o.faults.noAnswer = c.noAnswer; });
    // Opened only after the window is up, so that the port is taken when the start tries it, and
    // kept alive until the checks on the box are done.
    std::unique_ptr<ComPort> holder;
    if (c.portHeld)
        holder = std::make_unique<ComPort>(form->Session().Fields().SerialSettings);
    dialogs.asked.clear();
    Item("AvviaConsole")->trigger();

    EXPECT_FALSE(Running());
    ASSERT_EQ(dialogs.asked.size(), 1u);
    // A held port names the device and the cause below message 38.
    const std::string busy = "\n" + sim->SlavePath() + ": " + english[196];
    EXPECT_EQ(dialogs.asked[0].text, english[c.text] + (c.portHeld ? busy : ""));
    EXPECT_EQ(dialogs.asked[0].caption, english[c.caption]);
    EXPECT_EQ(dialogs.asked[0].icon, Icon::Error);
    // Holds for the later failures too: in the "V" row the calibration and console queries are
    // answered, yet no calibration file is recorded from the incomplete identification.
    EXPECT_EQ(form->Session().CalibrationFile(), "");
    // The port is free again afterwards.
    holder.reset();
    // Opens the port once more through a temporary object, where status 0 means it opened. The
    // test's own holder has to be released first or it would block this attempt itself.
    EXPECT_EQ(ComPort(form->Session().Fields().SerialSettings).Status(), 0);
}

// A held port and a missing presence answer have their own texts under caption 109. The three code
// queries share text 42 under caption 32, whichever of them stays unanswered.
INSTANTIATE_TEST_SUITE_P(
    Identification, IdentificationFailure,
    ::testing::Values(IdentifyFailure{"PortHeldElsewhere", "", true, 38, 109},
                      IdentifyFailure{"NoAnswerToThePresenceCheck", "?", false, 40, 109},
                      IdentifyFailure{"CalibrationCodeQueryFails", "D", false, 42, 32},
                      IdentifyFailure{"ConsoleCodeQueryFails", "Q", false, 42, 32},
                      IdentifyFailure{"ThirdCodeQueryFails", "V", false, 42, 32}),
    [](const auto& info) { return std::string(info.param.name); });

// Places one stray byte ahead of a chosen reply and states how often the matching query must then
// have been sent.
struct StrayByteRow {
    const char* name;
    // Replies 2, 3 and 4 answer the calibration, console and third code queries.
    int reply;
    // Command letter of the query whose frames are counted at the ECU.
    char letter;
    // Frames of that letter: the query asked once more; the worker asks Q once itself.
    int frames;
};

class StrayByteStart : public MainFormConsoleTest,
                       public ::testing::WithParamInterface<StrayByteRow> {};

TEST_P(StrayByteStart, AStrayByteBeforeACodeReplyStillStartsTheConsole) {
    const auto& row = GetParam();
    OpenWithDevice([&](ConsoleOptions& o) { o.faults.staleByteAt = row.reply; });
    dialogs.asked.clear();
    StartConsole();
    // The repeated query is silent: a single stray byte is no reason to bother the user with a
    // box.
    EXPECT_TRUE(dialogs.asked.empty());
    EXPECT_EQ(form->Session().CalibrationFile(), "GEN_CAL00001$01.DGN");
    // Counts at the ECU, so the repeat is proved by what was sent. For the console row the three Q
    // frames are the first query, its repeat and the worker's own.
    EXPECT_EQ(sim->Ecu().FrameCount(row.letter), row.frames);
    Item("FermaConsole")->trigger();
    ExpectIdle();
}

INSTANTIATE_TEST_SUITE_P(Codes, StrayByteStart,
                         ::testing::Values(StrayByteRow{"calibration", 2, 'D', 2},
                                           StrayByteRow{"console", 3, 'Q', 3},
                                           StrayByteRow{"third", 4, 'V', 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainFormConsoleTest, MalformedDeviceFileNameIsBadDbId) {
    // Each name breaks the pattern in another place: no code at all between the underscore and the
    // dollar sign, a code of nine characters where the valid names here have eight, and a wrong
    // extension.
    for (const char* name : {"CNS_$01.DCN", "CNS_ABCDEFGHI$01.DCN", "CNS_DEMO0001$01.TXT"}) {
        SCOPED_TRACE(name);
        // The steps of OpenWithDevice are written out because that helper insists on a loaded
        // packet, and here the device file does not exist.
        StartEcu();
        WriteSettingsFile(start / name, start / "English.dvl");
        Open(); // the file is missing: the device dialog comes and is cancelled
        try {
            // The handler is called directly so that its exception reaches this try block; Qt does
            // not support exceptions passing through its event handling.
            form->AvviaConsoleClick();
            ADD_FAILURE() << "no error";
        } catch (const EZirIzi& error) {
            EXPECT_STREQ(error.what(), "Bad DB Id");
        }
        EXPECT_FALSE(Running());
        EXPECT_EQ(form->Session().CalibrationFile(), "");
        // The window goes before the ECU it talks to, and both go before the next pass creates new
        // ones.
        form.reset();
        sim.reset();
    }
}

TEST_F(MainFormConsoleTest, AnotherConsoleCodeLoadsItsDeviceFromTheStartFolderIgnoringCase) {
    // The copy ends in lower-case .dcn. The checks below expect exactly this spelling in the
    // session, the settings and the title, so the name found on disk is kept as it is.
    std::filesystem::copy_file(device, start / "CNS_ABCD1234$01.dcn");
    OpenWithDevice([](ConsoleOptions& o) { o.consoleCode = "ABCD1234"; });
    StartConsole();

    EXPECT_EQ(form->Session().Fields().ConsoleDeviceFile, start / "CNS_ABCD1234$01.dcn");
    EXPECT_EQ(Saved("0", "FILE_NAME"), start / "CNS_ABCD1234$01.dcn");
    EXPECT_EQ(dialogs.Count("open"), 0);
    EXPECT_NE(Std(form->windowTitle()).find("[CNS_ABCD1234$01.dcn]"), std::string::npos);
    Item("FermaConsole")->trigger();
}

TEST_F(MainFormConsoleTest, AnotherConsoleCodeWithoutItsFileAsksWithTheConsoleFilter) {
    // Outside the start folder, so that the search there finds nothing and the user has to be
    // asked.
    const std::filesystem::path elsewhere = start / "other";
    std::filesystem::create_directory(elsewhere);
    const std::string picked = (elsewhere / "CNS_ABCD1234$01.DCN").string();
    std::filesystem::copy_file(device, picked);
    // The cancelled pass comes first and must leave the former device in place; the second pass
    // picks the file and must run with it.
    for (const bool pick : {false, true}) {
        SCOPED_TRACE(pick ? "picked" : "cancelled");
        OpenWithDevice([](ConsoleOptions& o) { o.consoleCode = "ABCD1234"; });
        dialogs.filters.clear();
        // The scripted answer for the next file dialog: a path picks that file, an empty optional
        // cancels.
        dialogs.files = {pick ? std::optional(picked) : std::nullopt};
        Item("AvviaConsole")->trigger();

        ASSERT_EQ(dialogs.filters.size(), 1u);
        EXPECT_EQ(dialogs.filters[0], kQtEcuDeviceFilter);
        // The special filter applies to this one question; the dialog's stored state holds the
        // general filter again afterwards, also after a cancel.
        EXPECT_EQ(Probe(*form).DeviceOpenDialog().filter, DeviceOpenDialog::kDeviceFilter);
        // Set in both passes: the calibration file is already known when the device question
        // comes, so a cancel prevents the run but does not undo the identification.
        EXPECT_EQ(form->Session().CalibrationFile(), "GEN_CAL00001$01.DGN");
        EXPECT_EQ(Running(), pick);
        EXPECT_EQ(form->Session().Fields().ConsoleDeviceFile, pick ? picked : device);
        if (pick) {
            EXPECT_TRUE(WaitFor([&] { return !Value(0).isEmpty(); }));
        }
        form.reset();
        sim.reset();
        // Each pass has to meet the ECU as a new one, so a file left by the previous pass must not
        // survive. Removing a file that does not exist is no error.
        std::filesystem::remove(start / "C_Cns.cfg");
    }
}

TEST_F(MainFormConsoleTest, WorkshopCommandsFindThePortHeldWhileTheConsoleRuns) {
    OpenWithDevice();
    // Stopped, the ECU answers on the command's own port and its dialog shows.
    bool shown = false;
    // Registered before the trigger, because the command opens its dialog and returns only once
    // the dialog is closed. Rejecting it is what lets the test go on.
    OnModal([&](QWidget* modal) {
        shown = true;
        static_cast<QDialog*>(modal)->reject();
    });
    Item("Diagnostica")->trigger();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(dialogs.asked.empty());

    StartConsole();
    // With the run holding the port, each command must end in one box that names the device and
    // the cause, in the same words as a start on a held port.
    for (const char* command : {"Diagnostica", "FineLinea"}) {
        dialogs.asked.clear();
        Item(command)->trigger();
        ASSERT_EQ(dialogs.asked.size(), 1u) << command;
        EXPECT_EQ(dialogs.asked[0].text,
                  english[38] + "\n" + sim->SlavePath() + ": " + english[196]);
        EXPECT_EQ(dialogs.asked[0].caption, english[109]);
    }
    // The refused commands must not disturb the run that owns the port.
    EXPECT_TRUE(Running());
    Item("FermaConsole")->trigger();
}

TEST_F(MainFormConsoleTest, WorkerEndingOnALinkErrorIsDestroyedByTheWindow) {
    // The link has to break late enough for the identification to succeed, so that the error hits
    // a running worker and not the start.
    OpenWithDevice([](ConsoleOptions& o) { o.faults.closeAfter = 40; });
    StartConsole();
    // Nothing asks for a stop here; the window itself has to notice the worker's end and clear it
    // away while events are processed.
    ASSERT_TRUE(WaitFor([&] { return !Running(); })) << "the worker was not destroyed";
    ASSERT_EQ(dialogs.Count("message"), 1);
    EXPECT_EQ(dialogs.asked[0].caption, english[109]);
    ExpectIdle();
}

TEST_F(MainFormConsoleTest, OptionsDialogHoldsTheWorkerAndSavesTheFlagsOnEsci) {
    OpenWithDevice();
    StartConsole();
    // Taken before the dialog opens, as the expected result is one quantity fewer than this.
    const int shown = Probe(*form).Viewer()->ShownCount();
    QString before, after;
    OnModal([&](QWidget* modal) {
        auto* options = static_cast<TOpzioniForm*>(modal);
        // Whatever was under way settles, then nothing may move while the dialog is open.
        QThread::msleep(100);
        QCoreApplication::processEvents();
        before = Value(0);
        // Events are processed for 1.2 seconds so that a value sent by the worker would really
        // reach the box. Sleeping alone would leave it in the queue and hide the movement.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1200);
        while (std::chrono::steady_clock::now() < end) {
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
        after = Value(0);
        // Unticks the first quantity and leaves through the dialog's own exit action, which is the
        // path that saves the flags.
        options->Boxes().at(0)->click();
        options->findChild<QAction*>("Esci1")->trigger();
    });
    Item("Opzioni")->trigger();

    // Without a value in the box, two equal empty texts would make the next check pass for no
    // reason.
    EXPECT_FALSE(before.isEmpty());
    EXPECT_EQ(before, after) << "the worker went on while the dialog was open";
    // The change has to arrive in three places: the viewer shows one box fewer, the packet's flag
    // for quantity 0 is off, and the settings file holds "0".
    EXPECT_EQ(Probe(*form).Viewer()->ShownCount(), shown - 1);
    EXPECT_EQ(form->Session().ConsolePacket()->IsShown(0), 0);
    EXPECT_EQ(Saved("4", "NUMERO_POS"), "0");
    // Resumed: the values move again.
    const QString held = Value(0);
    EXPECT_TRUE(WaitFor([&] { return Value(0) != held; }));
    Item("FermaConsole")->trigger();
}

TEST_F(MainFormConsoleTest, ZoomTogglesTheLayoutAndRipristinaFitsTheDataWindow) {
    OpenWithDevice();
    TFormPerVis* window = Probe(*form).FormPerVis();
    // The size comes from the shown main window through later events, so the layout may be
    // measured only after the data window has grown.
    ASSERT_TRUE(WaitFor([&] { return window->height() > 300; }));
    // Laid out for the size the shown window gave the data window.
    EXPECT_EQ(Probe(*form).Viewer()->ValueBox(0)->height(), window->height() / 20);
    // Kept as the reference for both zoom steps. A value box is one twentieth of the window's
    // height in whole pixels, so a height of 700 gives 35.
    const int normalHeight = Probe(*form).Viewer()->ValueBox(0)->height();
    Item("Zoom")->trigger();
    EXPECT_TRUE(Item("Zoom")->isChecked());
    EXPECT_GT(Probe(*form).Viewer()->ValueBox(0)->height(), normalHeight);
    Item("Zoom")->trigger();
    EXPECT_FALSE(Item("Zoom")->isChecked());
    EXPECT_EQ(Probe(*form).Viewer()->ValueBox(0)->height(), normalHeight);

    // Moves and shrinks the window first, so that Ripristina has something to correct.
    window->setGeometry(30, 40, 200, 150);
    Item("Ripristina")->trigger();
    // The viewport is the area in which the sub-window lives; the size of the QMdiArea itself
    // would also count its frame.
    const QSize room = form->findChild<QMdiArea*>("VisPanel")->viewport()->size();
    EXPECT_EQ(window->geometry(), QRect(QPoint(0, 0), room));
}

// Closes the data window during a run and brings it back in several ways, then checks that the
// boxes are visible, receive values again and that the window fills its area.
TEST_F(MainFormConsoleTest, DataWindowClosedByItsButtonComesBackWithRipristinaAndAvvia) {
    OpenWithDevice();
    StartConsole();
    QTabWidget* pages = form->findChild<QTabWidget*>("PageControl");
    auto closeWindow = [&] {
        TFormPerVis* window = Probe(*form).FormPerVis();
        ASSERT_NE(window, nullptr);
        // What the close button of its caption bar does.
        window->close();
        QCoreApplication::processEvents();
    };
    // Every label and value box in sight, and every box showing live values again.
    auto expectShown = [&] {
        // Fetched again on each call, since the window may be gone after a close and the one
        // brought back need not be the same object.
        TFormPerVis* window = Probe(*form).FormPerVis();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(WaitFor([&] { return window->isVisible(); })) << "no data window";
        PannelloVisore* viewer = Probe(*form).Viewer();
        ASSERT_GT(viewer->ShownCount(), 0);
        for (int n = 0; n < viewer->ShownCount(); ++n) {
            ASSERT_NE(viewer->ValueBox(n), nullptr) << n;
            EXPECT_TRUE(viewer->Label(n)->isVisible()) << n;
            EXPECT_TRUE(viewer->ValueBox(n)->isVisible()) << n;
            // Old text would pass for a live value. Once the boxes are emptied, only new values
            // from the worker can fill them.
            viewer->ValueBox(n)->clear();
        }
        EXPECT_TRUE(WaitFor([&] {
            for (int n = 0; n < viewer->ShownCount(); ++n)
                if (viewer->ValueBox(n)->text().isEmpty())
                    return false;
            return true;
        })) << "the value boxes show no values";
        EXPECT_EQ(window->geometry(),
                  QRect(QPoint(0, 0), form->findChild<QMdiArea*>("VisPanel")->viewport()->size()));
    };
    // Opens the options and leaves them without changing a flag, so only the effect of the
    // dialog's closing on the layout is tested.
    auto options = [&] {
        OnModal([](QWidget* modal) { modal->findChild<QAction*>("Esci1")->trigger(); });
        Item("Opzioni")->trigger();
    };
    const struct {
        const char* name;
        std::function<void()> bringBack;
    } cases[] = {
        {"Ripristina", [&] { Item("Ripristina")->trigger(); }},
        {"Avvia after Ferma",
         [&] {
             // The stop has to be complete before the new start. Nothing else restores the window
             // in this case, so the start itself must do it.
             Item("FermaConsole")->trigger();
             ASSERT_TRUE(WaitFor([&] { return !Running(); }));
             Item("AvviaConsole")->trigger();
         }},
        {"Zoom, then Ripristina",
         [&] {
             // Zoom stays switched on after this case; the "Zoom off" step further down turns it
             // off again.
             Item("Zoom")->trigger();
             Item("Ripristina")->trigger();
         }},
        {"the Trend page and back, then Ripristina",
         [&] {
             pages->setCurrentIndex(1);
             pages->setCurrentIndex(0);
             Item("Ripristina")->trigger();
         }},
        {"Opzioni, then Ripristina",
         [&] {
             options();
             Item("Ripristina")->trigger();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        closeWindow();
        // Accepts both outcomes of the close, a window that no longer exists and one that is only
        // hidden.
        EXPECT_FALSE(Probe(*form).FormPerVis() && Probe(*form).FormPerVis()->isVisible());
        c.bringBack();
        expectShown();
    }
    // Back in the window, the layouts and the page switch keep it whole.
    for (const auto& [name, change] : std::vector<std::pair<const char*, std::function<void()>>>{
             {"Zoom off", [&] { Item("Zoom")->trigger(); }},
             {"page switch",
              [&] {
                  pages->setCurrentIndex(1);
                  pages->setCurrentIndex(0);
              }},
             {"Opzioni", options}}) {
        SCOPED_TRACE(name);
        change();
        expectShown();
    }
    Item("FermaConsole")->trigger();
}

TEST_F(MainFormConsoleTest, DataWindowFillsTheConsolePageFromTheFirstShowAndAfterResizes) {
    OpenWithDevice();
    // Sizes mean little before the window system has really shown the window, so the test waits
    // until it is exposed.
    ASSERT_TRUE(WaitFor([&] { return form->windowHandle() && form->windowHandle()->isExposed(); }));
    TFormPerVis* window = Probe(*form).FormPerVis();
    QWidget* viewport = form->findChild<QMdiArea*>("VisPanel")->viewport();
    // Geometry changes come back from the window system as events, some of them in answer to
    // earlier ones. A fixed 300 ms of processing lets the whole chain finish, as there is no
    // single condition to wait for.
    auto settle = [] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (std::chrono::steady_clock::now() < end) {
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
    };
    settle();
    // Shown maximized: with no manager to do it, the window takes the screen's area itself.
    EXPECT_TRUE(form->isMaximized());
    // On Wayland the compositor places and sizes the window: only its first show is asked.
    const bool placedByTheTest = !OnHeadlessWayland();
    if (placedByTheTest) {
        EXPECT_EQ(form->frameGeometry(), form->screen()->availableGeometry());
    }

    StartConsole();
    struct Case {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"first show", [] {}},
        {"smaller",
         [&] {
             // The maximized state is left first, so that the geometry that follows applies to a
             // normal window.
             form->setWindowState(Qt::WindowNoState);
             form->setGeometry(40, 50, 640, 480);
         }},
        {"larger", [&] { form->resize(900, 700); }},
        {"maximized again", [&] { form->setWindowState(Qt::WindowMaximized); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Where the compositor decides on position and size, the requests of the later cases need
        // not be honoured, so only the first show is checked.
        if (!placedByTheTest && std::string(c.name) != "first show")
            continue;
        c.change();
        settle();
        EXPECT_EQ(window->geometry(), QRect(QPoint(0, 0), viewport->size()));
        EXPECT_TRUE(window->isVisible());
        // Every live value stands inside the window, where a user sees it.
        const QRect client = window->ClientArea()->rect();
        for (int n = 0; n < Probe(*form).Viewer()->ShownCount(); ++n) {
            QLineEdit* box = Probe(*form).Viewer()->ValueBox(n);
            EXPECT_TRUE(box->isVisible()) << n;
            EXPECT_TRUE(client.contains(box->geometry())) << n << " " << Std(box->text());
        }
    }
    // After the last resize the boxes must still follow the window's height, not the height they
    // were first laid out for.
    EXPECT_EQ(Probe(*form).Viewer()->ValueBox(0)->height(), window->height() / 20);
    Item("FermaConsole")->trigger();
}

TEST_F(MainFormConsoleTest, LinguaggioSwitchesTheCaptionsAtOnceAndRestoresTheDeviceDialog) {
    OpenWithDevice();
    StartConsole();
    // The state before any language change. The language question sets its own filter, and the
    // loop checks that title and filter are put back after a cancel as well as after a choice.
    const DeviceOpenDialog::State designed = Probe(*form).DeviceOpenDialog();
    struct Case {
        const char* name;
        std::optional<std::string> file;
        // The list whose texts the window must show afterwards. For the cancelled case it is still
        // English, the language already in use.
        const MessageList* texts;
    } cases[] = {
        {"cancel", std::nullopt, &english},
        {"Italiano", start / "Italiano.dvl", &italiano},
        {"English again", start / "English.dvl", &english},
    };
    // If both languages had the same text here, the caption checks could not tell a switch from no
    // switch.
    ASSERT_NE(english[13], italiano[13]);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.files = {c.file};
        Item("Linguaggio")->trigger();
        EXPECT_EQ(dialogs.asked.back().text, "");
        EXPECT_EQ(dialogs.filters.back(), "File *.dvl (*.lng *.DVL)");
        EXPECT_EQ(Std(Item("AvviaConsole")->text()), (*c.texts)[13]);
        EXPECT_EQ(Std(Menu("Apri")->title()), (*c.texts)[0]);
        EXPECT_EQ(Std(Probe(*form).FormPerVis()->windowTitle()), (*c.texts)[31]);
        EXPECT_EQ(Probe(*form).DeviceOpenDialog().title, designed.title);
        EXPECT_EQ(Probe(*form).DeviceOpenDialog().filter, designed.filter);
        EXPECT_TRUE(Running());
    }
    // The session remembers the file chosen last, which is the English one again.
    EXPECT_EQ(form->Session().Fields().MessagesFile, start / "English.dvl");
    Item("FermaConsole")->trigger();
}

TEST_F(MainFormConsoleTest, CloseQuestionNoKeepsRunningYesStopsAndWritesTheSettings) {
    OpenWithDevice();
    StartConsole();
    dialogs.answers = {Answer::No};
    form->close();
    EXPECT_FALSE(form->Closed());
    EXPECT_TRUE(Running());
    EXPECT_EQ(dialogs.asked.back().text, english[71]);
    EXPECT_EQ(dialogs.asked.back().caption, english[72]);
    EXPECT_EQ(dialogs.asked.back().icon, Icon::Warning);
    EXPECT_EQ(dialogs.asked.back().buttons, Dialogs::Buttons::YesNo);
    // No is the preselected answer, so a hasty Enter does not end the run.
    EXPECT_EQ(dialogs.asked.back().preferred, Answer::No);

    // The port dialog's choice reaches the file with the close.
    OnModal([](QWidget* modal) {
        // The buttons are found in item order, so index 2 is the third port, COM3.
        modal->findChild<QGroupBox*>("SelCOMRadioGroup")
            ->findChildren<QRadioButton*>()
            .at(2)
            ->click();
        modal->findChild<QAbstractButton*>("CloseSelCOMBitBtn")->click();
    });
    Item("Porta")->trigger();
    EXPECT_EQ(form->Session().Fields().SerialSettings.portName, "COM3");
    // The choice lives only in the session at this point; the file keeps the old port until the
    // window really closes.
    EXPECT_EQ(Saved("1", "FILE_NAME"), "COM1");

    dialogs.answers = {Answer::Yes};
    form->close();
    EXPECT_TRUE(form->Closed());
    EXPECT_FALSE(Running());
    EXPECT_EQ(Saved("1", "FILE_NAME"), "COM3");
}

TEST_F(MainFormConsoleTest, PortDialogSelectsTheCurrentPortAndFallsBackToCom1) {
    // A device path is chosen in the device list (item -1) and kept when closed unchanged.
    for (const auto& [current, item] : std::vector<std::pair<std::string, int>>{
             {"COM4", 3}, {"COM2", 1}, {"COM7", 0}, {"/dev/ttyUSB0", -1}}) {
        SCOPED_TRACE(current);
        WriteSettingsFile(device, start / "English.dvl", current);
        Open();
        ASSERT_EQ(form->Session().Fields().SerialSettings.portName, current);
        // Stays -1 if no radio button is checked, which is the expected result for a device path.
        int selected = -1;
        OnModal([&](QWidget* modal) {
            const auto items =
                modal->findChild<QGroupBox*>("SelCOMRadioGroup")->findChildren<QRadioButton*>();
            for (int i = 0; i < items.size(); ++i)
                if (items[i]->isChecked())
                    selected = i;
            EXPECT_EQ(Std(modal->windowTitle()), english[127]);
            modal->findChild<QAbstractButton*>("CloseSelCOMBitBtn")->click();
        });
        Item("Porta")->trigger();
        EXPECT_EQ(selected, item);
        // Items count from 0 and ports from 1, so item 3 gives COM4. With item -1 the original
        // path must come back unchanged.
        EXPECT_EQ(form->Session().Fields().SerialSettings.portName,
                  item < 0 ? current : "COM" + std::to_string(item + 1));
        form.reset();
    }
}

TEST_F(MainFormConsoleTest, BaudRateDialogMapsItemsAndRatesBothWays) {
    // The cases cover a rate kept, a rate changed and a rate without an item. 230400 preselects
    // item 0, so closing without a click stores 4800; choosing item 5 turns 38400 into 115200.
    struct Case {
        int rate;     // in the settings
        int selected; // item preselected
        int choose;   // item clicked, -1 none
        int stored;   // rate afterwards
    } cases[] = {{57600, 4, -1, 57600}, {38400, 3, 5, 115200}, {230400, 0, -1, 4800}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        WriteSettingsFile(device, start / "English.dvl", "COM1", c.rate);
        Open();
        ASSERT_EQ(form->Session().Fields().SerialSettings.baudRate, c.rate);
        int selected = -1;
        OnModal([&](QWidget* modal) {
            const auto items =
                modal->findChild<QGroupBox*>("BaudRateRadioGroup")->findChildren<QRadioButton*>();
            for (int i = 0; i < items.size(); ++i)
                if (items[i]->isChecked())
                    selected = i;
            // Clicked only after the preselected item has been noted, since the click changes what
            // is checked.
            if (c.choose >= 0)
                items.at(c.choose)->click();
            modal->findChild<QAbstractButton*>("CloseBitBtn")->click();
        });
        form->BaudRateClick();
        EXPECT_EQ(selected, c.selected);
        EXPECT_EQ(form->Session().Fields().SerialSettings.baudRate, c.stored);
        form.reset();
    }
}

// The demo's start folder: the console runs on the stand-in ECU with no box at all.
TEST_F(MainFormConsoleTest, DemoLikeStartFolderRunsWithoutAnyBox) {
    OpenWithDevice();
    StartConsole();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // Lets the run go on for two seconds while events are processed; the 5000 ms limit lies above
    // that, so the deadline ends the wait.
    WaitFor([&] { return std::chrono::steady_clock::now() > end; }, 5000);
    EXPECT_TRUE(Running());
    EXPECT_TRUE(dialogs.asked.empty());
    // Closing during a run asks for confirmation. The list of requests was checked just before, so
    // this question does not count against the claim that no box appears.
    dialogs.answers = {Answer::Yes};
    form->close();
    EXPECT_TRUE(form->Closed());
}

} // namespace
