/*
 * Checks how the main window comes up and which commands it offers, from a first run to a device
 * that yields no packet. The window is opened on a start folder, driven through its menu entries
 * and judged by its menus, buttons, data window and scripted dialogs. Settings have to be written
 * before Open(), and the scripted files and answers set before the step that uses them. Some tests
 * also run the built program as a separate process, for its command line, its choice of port and a
 * start against the ECU simulator.
 */
#include "tests/console/shell/MainFormRig.h"
#include "tests/support/ProgramRun.h"

#include "console/calibration/DeviceFileNames.h"
#include "console/display/FormPerVisualizzazioneDati.h"
#include "console/link/ComPort.h"
#include "console/live/PacchettoCons.h"

#include <QMdiArea>
#include <QTabWidget>

using namespace console;
using namespace platform;

namespace {

using Answer = Dialogs::Answer;
using Icon = Dialogs::Icon;

std::string Std(const QString& text) {
    return text.toStdString();
}

// The Qt form of the file dialog filters the window hands over.
const std::string kQtDeviceFilter =
    "Console Files (CNS*.dcn) (Cns*.dcn CNS*.dcn Cns*.DCN CNS*.DCN)";
const std::string kQtEcuDeviceFilter =
    "Console Files (Cns*.DCN) (Cns*.dcn CNS*.dcn Cns*.DCN CNS*.DCN)";
const std::string kQtMessageFilter = "File *.dvl (*.lng *.DVL)";

class MainFormStartTest : public MainFormRig {};

TEST_F(MainFormStartTest, FirstRunWritesDefaultsAndAsksForAMessageFileUntilOneIsPicked) {
    std::filesystem::remove(device);
    // Two cancels, then a pick: the open dialog must come three times, but the message box only
    // once, ahead of them.
    dialogs.files = {std::nullopt, std::nullopt, start / "English.dvl"};
    Open();

    ASSERT_FALSE(dialogs.asked.empty());
    EXPECT_EQ(dialogs.asked[0].kind, "message");
    EXPECT_EQ(dialogs.asked[0].text, "Messages File Not Found");
    EXPECT_EQ(dialogs.asked[0].caption, "Loading Messages");
    EXPECT_EQ(dialogs.asked[0].icon, Icon::Information);
    // Cancelling brings the dialog back.
    EXPECT_EQ(dialogs.Count("open"), 3);
    EXPECT_EQ(dialogs.filters.at(0), kQtMessageFilter);
    EXPECT_EQ(dialogs.Count("message"), 1);

    // Picking the file also leads to a saved settings file: entry 5 names the message file, and
    // entry 1 holds the default port and rate.
    EXPECT_EQ(Saved("5", "FILE_NAME"), start / "English.dvl");
    EXPECT_EQ(Saved("1", "FILE_NAME"), "COM1");
    EXPECT_EQ(Saved("1", "NUMERO_POS"), "38400");
    EXPECT_EQ(form->Session().Fields().SerialSettings.baudRate, 38400);
    EXPECT_EQ(form->Session().Messages().Count(), english.Count());
    EXPECT_EQ(Std(Item("AvviaConsole")->text()), english[13]);
    EXPECT_EQ(Std(Menu("DataLogger")->title()), english[2]);
    EXPECT_EQ(Std(Panel(1)), english[28]);
    EXPECT_EQ(form->Session().ConsolePacket(), nullptr);
    EXPECT_EQ(Probe(*form).FormPerVis(), nullptr);
}

TEST_F(MainFormStartTest, RememberedDeviceIsOpenedWithItsDataWindow) {
    WriteSettingsFile(device, start / "English.dvl");
    Open();

    EXPECT_TRUE(dialogs.asked.empty());
    ASSERT_NE(form->Session().ConsolePacket(), nullptr);
    ASSERT_NE(Probe(*form).FormPerVis(), nullptr);
    ASSERT_NE(Probe(*form).Viewer(), nullptr);
    // The saved count (254) is not this device's: every quantity is shown.
    EXPECT_EQ(Probe(*form).Viewer()->ShownCount(),
              form->Session().ConsolePacket()->QuantityCount());
    EXPECT_EQ(Std(Probe(*form).FormPerVis()->windowTitle()), english[31]);
    EXPECT_EQ(Std(form->windowTitle()),
              "Tollmar 1.0.1.0 - OEM - Marvessa :  [" + kDemoDevice + "]");
    EXPECT_EQ(Probe(*form).FormPerVis()->mdiArea(), form->findChild<QMdiArea*>("VisPanel"));
    EXPECT_EQ(Std(form->findChild<QTabWidget*>("PageControl")->tabText(0)), english[49]);
    EXPECT_EQ(Std(form->findChild<QLabel*>("StatusPanel3")->text()), english[30]);
}

// Settings with no port and a slow rate leave the line to the device file's serial row when a
// device is picked (the start reads the settings again once the window shows). A command in the
// same start folder takes the same line: on ports that lead nowhere it says which it tried.
TEST_F(MainFormStartTest, SettingsWithoutAPortTakeTheDeviceFilesSerialRow) {
    struct Case {
        const char* port;
        int baudRate;
        const char* expectedPort;
        int expectedBaudRate;
    };
    // Only the first row, with no port and 2400 baud, gives way to the device file's COM1 at
    // 19200. An empty port at 4800 and a named port at 2400 are both kept, so it takes the two
    // conditions together.
    const Case cases[] = {
        {"", 2400, "COM1", 19200},
        {"", 4800, "", 4800},
        {"COM3", 2400, "COM3", 2400},
        {"COM3", 9600, "COM3", 9600},
    };
    // Never created, so both ports are mapped to a path that cannot be opened, and the program
    // must fail and say what it tried.
    const std::string nowhere = start / "nowhere";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.port + "' " + std::to_string(c.baudRate));
        WriteSettingsFile(device, start / "English.dvl", c.port, c.baudRate);
        Open();
        dialogs.files = {device};
        Item("Dispositivo")->trigger();
        const SerialSettings& serial = form->Session().Fields().SerialSettings;
        EXPECT_EQ(serial.portName, c.expectedPort) << c.port << " " << c.baudRate;
        EXPECT_EQ(serial.baudRate, c.expectedBaudRate) << c.port << " " << c.baudRate;
        // Ends the window before the command runs in the same start folder and before the next row
        // writes new settings. `serial` refers into the session, so it must not be used after
        // this.
        form.reset();

        const ProgramRun run = RunProgram(
            {DRAVINA_PATH, "identify", "--port", "COM1=" + nowhere, "--port", "COM3=" + nowhere},
            {start.Path(), {"DISPLAY", "QT_QPA_PLATFORM"}});
        EXPECT_EQ(run.status, 1) << run.err;
        // For the first row the line sought is `port COM1 (<start>/nowhere), 19200 baud`. In the
        // second the port name is empty, which leaves two spaces before `(no device), 4800 baud`.
        // The line breaks in the search pin the whole line.
        const std::string expected =
            std::string(c.expectedPort).empty() ? " (no device)" : " (" + nowhere + ")";
        EXPECT_NE(run.err.find("\nport " + std::string(c.expectedPort) + expected + ", " +
                               std::to_string(c.expectedBaudRate) + " baud\n"),
                  std::string::npos)
            << run.err;
    }
}

// What each console state leaves enabled (menu entries) and shown (speed buttons).
struct CommandState {
    const char* state;
    // The table fills these by position, so a new field needs its value at the same place in every
    // row.
    bool avvia, ferma, zoom, ripristina, opzioni, dataLogger;
    bool avviaButton, fermaButton, avviaLoggerButton;
};

TEST_F(MainFormStartTest, CommandsInEachConsoleState) {
    // The stopped row equals the one for a loaded device: a stop gives back the commands that were
    // there before the start. One window goes through the rows in this order, so each step is
    // checked from the state the last one left.
    const CommandState table[] = {
        {"no device", false, false, false, false, false, false, false, false, false},
        {"device loaded", true, false, true, true, true, false, true, false, false},
        {"running", false, true, true, true, true, true, false, true, true},
        {"stopped", true, false, true, true, true, false, true, false, false},
    };
    auto check = [&](const CommandState& want) {
        SCOPED_TRACE(want.state);
        EXPECT_EQ(Item("AvviaConsole")->isEnabled(), want.avvia);
        EXPECT_EQ(Item("FermaConsole")->isEnabled(), want.ferma);
        EXPECT_EQ(Item("Zoom")->isEnabled(), want.zoom);
        EXPECT_EQ(Item("Ripristina")->isEnabled(), want.ripristina);
        EXPECT_EQ(Item("Opzioni")->isEnabled(), want.opzioni);
        EXPECT_EQ(Menu("DataLogger")->menuAction()->isEnabled(), want.dataLogger);
        // isHidden tells whether the button itself was hidden; isVisible would also be false while
        // a parent is not shown.
        EXPECT_EQ(!Button("AvviaConsoleSpeedButton")->isHidden(), want.avviaButton);
        EXPECT_EQ(!Button("FermaConsoleSpeedButton")->isHidden(), want.fermaButton);
        EXPECT_EQ(!Button("AvviaAcquisizioneSpeedButton")->isHidden(), want.avviaLoggerButton);
        // Never reachable in this edition, whatever the state.
        EXPECT_FALSE(Item("SalvaCome")->isEnabled());
        EXPECT_FALSE(Item("Salva")->isEnabled());
        EXPECT_FALSE(Item("BaudRate")->isVisible());
        EXPECT_FALSE(form->Session().Calibration().Enabled());
        EXPECT_FALSE(Button("DiagnosiSpeedButton")->isHidden());
    };
    StartEcu();
    WriteSettingsFile("", start / "English.dvl");
    Open();
    check(table[0]);

    dialogs.files = {device};
    Item("Dispositivo")->trigger();
    EXPECT_EQ(dialogs.asked.back().text, english[101]);
    EXPECT_EQ(dialogs.filters.back(), kQtDeviceFilter);
    check(table[1]);

    StartConsole();
    check(table[2]);
    Item("FermaConsole")->trigger();
    check(table[3]);
}

TEST_F(MainFormStartTest, MissingRememberedDeviceRunsModelloAndLeavesNoPacket) {
    const std::string gone = start / "CNS_DEMO0001$02.DCN";
    WriteSettingsFile(gone, start / "English.dvl");
    StartEcu();
    Open();

    ASSERT_EQ(dialogs.Count("open"), 1);
    EXPECT_EQ(dialogs.asked[0].text, english[101]);
    EXPECT_EQ(form->Session().ConsolePacket(), nullptr);
    // The path is still set, so the console entries stay enabled and do nothing harmful.
    EXPECT_TRUE(Item("AvviaConsole")->isEnabled());
    Item("Zoom")->trigger();
    EXPECT_FALSE(Item("Zoom")->isChecked());
    Item("Ripristina")->trigger();

    // The ECU's code is the remembered file's: nothing is loaded, and without a packet the
    // console does not start.
    Item("AvviaConsole")->trigger();
    EXPECT_FALSE(Running());
    // The message carries the bare file name without its folder. The count also covers the Zoom
    // and Ripristina commands above, which therefore showed no message.
    ASSERT_EQ(dialogs.Count("message"), 1);
    EXPECT_EQ(dialogs.asked.back().text, english[84] + "CNS_DEMO0001$02.DCN");
    EXPECT_EQ(dialogs.asked.back().caption, english[85]);
    EXPECT_EQ(dialogs.asked.back().icon, Icon::Error);
}

TEST_F(MainFormStartTest, DeviceWithoutPacketAsksToCloseAndDisablesWhatWouldUseIt) {
    AppCfg doc;
    doc.Load(device);
    const std::string table = doc.TableName(0);
    // Counted before the record is added, so it is the zero-based index of the new one: with four
    // records r is 4, which is the fifth.
    const unsigned r = doc.RecordCount(table);
    doc.AddRecord(table);
    doc.SetField(table, "CODICE_OGGETTO", "1", r); // one constant row too many
    // Saved under another name, which leaves the good device file for the recovery at the end.
    const std::string bad = start / "CNS_DEMO0001$09.DCN";
    doc.Save(bad, "DISPOSITIVO_CONSOLE", true);

    WriteSettingsFile(device, start / "English.dvl");
    Open();
    // The viewer must exist first, otherwise its absence later would prove nothing.
    ASSERT_NE(Probe(*form).Viewer(), nullptr);
    dialogs.files = {bad};
    // Ok acknowledges the load error and No declines the exit question after it. The file dialog
    // comes first in `dialogs.asked`, so the two messages have the indexes 1 and 2.
    dialogs.answers = {Answer::Ok, Answer::No};
    Item("Dispositivo")->trigger();

    ASSERT_EQ(dialogs.Count("message"), 2);
    EXPECT_EQ(dialogs.asked[1].text, english[84] + "CNS_DEMO0001$09.DCN");
    EXPECT_EQ(dialogs.asked[1].caption, english[85]);
    EXPECT_EQ(dialogs.asked[2].text, english[71]);
    EXPECT_FALSE(form->Closed());
    EXPECT_EQ(form->Session().ConsolePacket(), nullptr);
    EXPECT_EQ(Probe(*form).Viewer(), nullptr);
    EXPECT_EQ(Probe(*form).FormPerVis(), nullptr);
    for (const char* item : {"Opzioni", "Zoom", "Ripristina", "AvviaConsole"})
        EXPECT_FALSE(Item(item)->isEnabled()) << item;
    EXPECT_TRUE(Button("AvviaConsoleSpeedButton")->isHidden());

    // A usable device brings everything back.
    dialogs.files = {device};
    Item("Dispositivo")->trigger();
    EXPECT_NE(Probe(*form).Viewer(), nullptr);
    for (const char* item : {"Opzioni", "Zoom", "Ripristina", "AvviaConsole"})
        EXPECT_TRUE(Item(item)->isEnabled()) << item;
}

TEST_F(MainFormStartTest, HelpAndVersionOfTheProgram) {
    // Gives the exit status and the whole output. The error stream joins the pipe, so usage errors
    // can be compared in the same way as help, and reading goes on to the end before pclose
    // collects the status.
    auto run = [](const std::string& args) {
        std::string out;
        FILE* pipe = ::popen((std::string(DRAVINA_PATH) + " " + args + " 2>&1").c_str(), "r");
        char chunk[512];
        while (size_t n = std::fread(chunk, 1, sizeof chunk, pipe))
            out.append(chunk, n);
        const int status = ::pclose(pipe);
        return std::make_pair(WEXITSTATUS(status), out);
    };
    const auto help = run("--help");
    EXPECT_EQ(help.first, 0);
    EXPECT_NE(help.second.find("--port COMn=DEVICE"), std::string::npos);
    EXPECT_NE(help.second.find("--start-folder DIR"), std::string::npos);
    const auto version = run("--version");
    EXPECT_EQ(version.first, 0);
    EXPECT_EQ(version.second, "dravina 1.0.1.0\n");
    EXPECT_EQ(run("-platform offscreen -style fusion --version").second, "dravina 1.0.1.0\n");
    // Status 2 marks a command line that cannot be used: here a port without `=DEVICE`, below a
    // value on an option that takes none and a folder that does not exist.
    EXPECT_EQ(run("--port COM1").first, 2);
    const auto unknown = run("--version=1");
    EXPECT_EQ(unknown.first, 2);
    EXPECT_EQ(unknown.second, "dravina: unknown argument \"--version=1\"\n"
                              "Try 'dravina --help' for more information.\n");
    EXPECT_EQ(run("--start-folder /no/such/folder").first, 2);
}

TEST_F(MainFormStartTest, RealProgramStaysUpOnTheRealStandInEcu) {
    WriteSettingsFile(device, start / "English.dvl");
    const std::string link = start / "ecu";
    // ecusim serves until its input closes: the script holds a pipe to it and closes it at the
    // end, or as it dies, and waits for ecusim to go.
    WriteWholeFile(start / "run.sh",
                   "cd '" + start.Path() + "'\nmkfifo hold\n'" + ECUSIM_PATH +
                       "' console --device '" + device +
                       "' --link ecu <hold >ecusim.out 2>&1 &\n"
                       "sim=$!\nexec 3>hold\n"
                       "for i in $(seq 100); do [ -e ecu ] && break; sleep 0.1; done\n"
                       "QT_QPA_PLATFORM=offscreen timeout -s TERM 3 '" +
                       DRAVINA_PATH + "' --port COM1='" + link + "' --start-folder '" +
                       start.Path() +
                       "' >dravina.out 2>&1\necho $? >rc\n"
                       "exec 3>&-\nwait $sim\n");
    // Opening a named pipe blocks until its other end is opened, so ecusim goes into the
    // background before the script opens descriptor 3 for writing. The loop waits up to 100 times
    // 0.1 s, about ten seconds, for the link. The program's status goes to `rc` at once; closing
    // descriptor 3 then ends ecusim's input. The script's own status is that of `wait`, so 0 here
    // also demands that ecusim ended with 0.
    ASSERT_EQ(std::system(("bash '" + start / "run.sh" + "'").c_str()), 0);
    // Ended by the time limit: it was still up after three seconds.
    EXPECT_EQ(ReadWholeFile(start / "rc"), "124\n") << ReadWholeFile(start / "dravina.out");
    // The time limit alone would also be reached by a program that runs without any ECU, so the
    // simulator's own output must show that it came up.
    EXPECT_NE(ReadWholeFile(start / "ecusim.out").find("ready"), std::string::npos);
}

} // namespace
