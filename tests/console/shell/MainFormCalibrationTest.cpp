/*
 * Drives the main window's calibration commands against a simulated ECU and checks the boxes
 * shown, the session's state, the files written and the ECU's memory. The fixture puts a
 * descriptor in the start folder, starts the simulator, opens the window and only then switches
 * calibration on. Tests queue file names and answers in `dialogs` and register a handler for a
 * modal dialog before the click that opens it, since the click runs the whole exchange. Expected
 * maps are built from bytes read directly out of the simulator, so the window's result is compared
 * with an independent source. The last test leaves calibration off and checks that the window
 * offers none of it.
 */
#include "tests/console/shell/MainFormRig.h"
#include "tests/support/MapFileBytes.h"

#include "console/calibration/CPasswordForm.h"
#include "console/calibration/CTPSCalibration.h"
#include "console/calibration/CalibrationDevice.h"
#include "console/calibration/Tabella.h"
#include "console/link/ComPort.h"
#include "console/link/LinkFrames.h"
#include "console/link/WorkshopLink.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>

#include <cstdio>
#include <deque>
#include <set>

using namespace console;
using namespace platform;

namespace {

using Answer = Dialogs::Answer;
using Icon = Dialogs::Icon;

// Eight hex digits, typed in lower case; the throttle test sends the same digits in upper case in
// its own unlocking message.
const std::string kPassword = "1a2b3c4d";

// The password dialog, typed into as a user would.
void TypePassword(QWidget* modal, const std::string& digits) {
    // A failed assertion returns only from this helper; the calling test runs on and fails again
    // at its own checks.
    auto* form = dynamic_cast<TPasswordForm*>(modal);
    ASSERT_NE(form, nullptr);
    for (const char c : digits) {
        // Qt's codes for letter keys equal the upper-case characters, so the key code is
        // upper-cased while the event's text keeps the character as given: 'a' goes out as key 'A'
        // with text "a".
        QKeyEvent press(QEvent::KeyPress, QChar(c).toUpper().unicode(), Qt::NoModifier,
                        QString(QChar(c)));
        QApplication::sendEvent(form->PasswordMaskEdit(), &press);
    }
    form->CloseBitBtn()->click();
}

class MainFormCalibrationTest : public MainFormRig {
protected:
    // The descriptor and settings files must be in the start folder before the window opens and
    // connects. `setUp` is handed to StartEcu to adjust the simulator's options; empty leaves them
    // as they are.
    void OpenWithCalibration(const std::function<void(ConsoleOptions&)>& setUp = {}) {
        std::filesystem::copy_file(kData + "/GEN_CAL00001$01.DGN", start / "GEN_CAL00001$01.DGN");
        StartEcu(setUp);
        WriteSettingsFile(device, start / "English.dvl");
        Open();
        // The window opens with calibration off, so the tests turn it on through the probe, before
        // any connection is made.
        Probe(*form).SetCalibrationEnabled(true);
    }
    // Two adjacent blocks of 256 bytes, 0x10000 to 0x100FF and 0x10100 to 0x101FF, taken from the
    // simulator's memory without using the line or needing a password. `sim` must be running.
    std::vector<std::vector<std::uint8_t>> EcuBlocks() {
        return {sim->Ecu().ReadMemory(0x10000, 256), sim->Ecu().ReadMemory(0x10100, 256)};
    }
    // A map file of these blocks, as the console writes it.
    std::string WriteMap(const std::vector<std::vector<std::uint8_t>>& blocks,
                         const std::string& name = "ecu.mpp") {
        WriteWholeFile(start / name, MapFileBytes(blocks));
        return start / name;
    }
    // Opens `map`; `atPassword` serves the password dialog when the ECU asks for it.
    void OpenMap(const std::string& map, std::function<void(QWidget*)> atPassword = {}) {
        // The file name and the password handler both have to be in place before ApriMappaClick,
        // which opens the dialogs that use them.
        dialogs.files = {map};
        if (atPassword)
            OnModal(atPassword);
        form->ApriMappaClick();
    }
    // The newest dialog as "caption | text"; the placeholder avoids calling back() on an empty
    // list and makes a missing box readable in the failure output.
    std::string Last() const {
        if (dialogs.asked.empty())
            return "(nothing)";
        return dialogs.asked.back().caption + " | " + dialogs.asked.back().text;
    }
    // The same "caption | text" form as Last(), built from message numbers of the English file, so
    // the two can be compared directly.
    std::string Box(int caption, int text) const {
        return english[caption] + " | " + english[text];
    }

    const std::string kData = DRAVINA_DATA_DIR;
};

TEST_F(MainFormCalibrationTest, TheConsoleStartLoadsTheDescriptorAndBuildsTheSet) {
    OpenWithCalibration();
    ASSERT_TRUE(form->ConnectEcu());
    ASSERT_NE(form->Session().Calibration().Device(), nullptr);
    EXPECT_EQ(form->Session().Calibration().Device()->BlockCount(), 2u);
    EXPECT_EQ(form->Session().Calibration().Device()->ElementCount(), 8u);
    ASSERT_NE(form->Session().Calibration().Set(), nullptr);
    EXPECT_EQ(form->Session().Calibration().Set()->Code(), "CAL00001");
    // The second block starts 256 bytes after the first: 0x10000 + 0x100.
    EXPECT_EQ(form->Session().Calibration().Set()->BlockAddress(1), 0x10100u);
    EXPECT_FALSE(form->findChild<QLabel*>("MlutiMapWarningLabel")->isHidden());
    EXPECT_TRUE(form->Session().Calibration().Enabled());
    EXPECT_TRUE(dialogs.asked.empty()) << Last();
}

// The descriptor is changed after the window has opened but before ConnectEcu, and still takes
// effect, because connecting is what loads it.
TEST_F(MainFormCalibrationTest, ADescriptorTooSmallForItsItemsSwitchesCalibrationOff) {
    OpenWithCalibration();
    std::string text = ReadWholeFile(start / "GEN_CAL00001$01.DGN");
    // 21 is the length of the text searched for. Only the first SIZE of 256 shrinks to 16. If the
    // sample no longer held that text, find would give npos and replace would throw, so the test
    // cannot pass on an unchanged file.
    text.replace(text.find("<SIZE><![CDATA[256]]>"), 21, "<SIZE><![CDATA[16]]>");
    WriteWholeFile(start / "GEN_CAL00001$01.DGN", text);
    ASSERT_TRUE(form->ConnectEcu());
    EXPECT_EQ(Last(), english[70] + " | " + english[69] + ": LoadDevice().");
    EXPECT_FALSE(form->Session().Calibration().Enabled());
}

// What happens at the password dialog: no handler is registered, the password is typed, or the
// line is cut first and the password typed after it.
enum class AtPassword { NotAsked, Typed, LineDies };

struct OpenCase {
    const char* name;
    // Changes the ECU's bytes into the map file's.
    std::function<void(std::vector<std::vector<std::uint8_t>>&)> edit;
    // Written over the first bytes of the map file; empty keeps the good header.
    std::string header;
    AtPassword atPassword;
    // Caption and text are message numbers in the English file, not the strings themselves.
    int caption;
    int text;
    Icon icon;
};

TEST_F(MainFormCalibrationTest, AMapThatIsNotTheEcusNeverBecomesCurrent) {
    OpenWithCalibration();
    const std::vector<OpenCase> cases = {
        {"the read fails", {}, "", AtPassword::LineDies, 88, 89, Icon::Error},
        {"it differs from the ECU", [](auto& blocks) { blocks[1][200] ^= 0xFF; }, "",
         AtPassword::Typed, 88, 90, Icon::Warning},
        {"it is no map file", {}, "ZIRIZI_2_", AtPassword::NotAsked, 80, 79, Icon::Error},
    };
    for (const auto& c : cases) {
        // A fresh ECU, locked again.
        sim.reset();
        // The blocks below are read from this new simulator, so each row compares its map with the
        // ECU it will really meet.
        StartEcu();
        dialogs.asked.clear();
        auto blocks = EcuBlocks();
        // Calling an empty std::function throws, hence the test. The one edit flips every bit of
        // byte 200 of block 1, address 0x101C8, so it differs whatever the ECU held.
        if (c.edit)
            c.edit(blocks);
        std::string bytes = MapFileBytes(blocks);
        // As many bytes are replaced as are put in, so the file keeps its length and only its
        // header is wrong.
        if (!c.header.empty())
            bytes.replace(0, c.header.size(), c.header);
        WriteWholeFile(start / "map.mpp", bytes);
        std::function<void(QWidget*)> atPassword;
        if (c.atPassword == AtPassword::Typed)
            atPassword = [](QWidget* m) { TypePassword(m, kPassword); };
        // The line is cut while the password dialog is already open, so the connection succeeds
        // and what follows the password fails.
        if (c.atPassword == AtPassword::LineDies)
            atPassword = [this](QWidget* m) {
                sim->Server().HangUp();
                TypePassword(m, kPassword);
            };
        OpenMap(start / "map.mpp", atPassword);
        EXPECT_EQ(Last(), Box(c.caption, c.text)) << c.name;
        EXPECT_EQ(dialogs.asked.back().icon, c.icon) << c.name;
        EXPECT_EQ(form->Session().Calibration().MapFile(), "") << c.name;
        EXPECT_FALSE(Item("Salva")->isEnabled()) << c.name;
        // The title names the device alone; an accepted map leaves it the same, so the map file
        // and the Salva item are what tell the two outcomes apart.
        EXPECT_EQ(form->windowTitle().toStdString(),
                  "Tollmar 1.0.1.0 - OEM - Marvessa :  [" + kDemoDevice + "]")
            << c.name;
    }
}

TEST_F(MainFormCalibrationTest, AMapOfAnotherCodeIsRefusedNamingBothCodes) {
    OpenWithCalibration();
    ASSERT_TRUE(form->ConnectEcu());
    std::string bytes = MapFileBytes(EcuBlocks());
    // The 8-character code follows the 9-byte header, at offset 9. CAL00002 has the same length as
    // CAL00001, so nothing else in the file moves.
    bytes.replace(9, 8, "CAL00002");
    WriteWholeFile(start / "other.mpp", bytes);
    dialogs.files = {start / "other.mpp"};
    form->ApriMappaClick();
    EXPECT_EQ(Last(), english[80] + " | " + english[81] + ": CAL00002 ; " + english[82] +
                          " :CAL00001" + english[83]);
}

TEST_F(MainFormCalibrationTest, AMapEqualToTheEcuBecomesCurrentAndIsSavedWhole) {
    OpenWithCalibration();
    const auto ecu = EcuBlocks();
    const std::string map = WriteMap(ecu);
    OpenMap(map, [](QWidget* m) { TypePassword(m, kPassword); });
    // Stops here on failure, since all the saves below need a current map.
    ASSERT_EQ(Last(), Box(88, 91));
    EXPECT_EQ(form->Session().Calibration().MapFile(), map);
    EXPECT_TRUE(Item("Salva")->isEnabled());
    EXPECT_TRUE(Item("SalvaCome")->isEnabled());
    EXPECT_EQ(form->windowTitle().toStdString(),
              "Tollmar 1.0.1.0 - OEM - Marvessa :  [" + kDemoDevice + "]");
    const std::string expected = MapFileBytes(ecu);

    // With the opened file gone, the comparison after SalvaClick can only pass on a file that was
    // newly written.
    std::filesystem::remove(map);
    form->SalvaClick();
    EXPECT_EQ(Last(), Box(98, 100));
    EXPECT_EQ(ReadWholeFile(map), expected);

    // Given without an extension; the window adds ".mpp". Saving a copy does not change which map
    // is current, as the MapFile check shows.
    dialogs.files = {start / "copy"};
    form->SalvaComeClick();
    EXPECT_EQ(dialogs.asked.back().kind, "message");
    EXPECT_EQ(dialogs.asked[dialogs.asked.size() - 2].text, english[104]);
    EXPECT_EQ(Last(), Box(98, 100));
    EXPECT_EQ(ReadWholeFile(start / "copy.mpp"), expected);
    EXPECT_EQ(form->Session().Calibration().MapFile(), map);

    // A save that cannot replace its target leaves it and no half-written file behind.
    std::filesystem::create_directory(start / "taken.mpp");
    // A directory that is not empty cannot be replaced by a file, which makes the save fail at its
    // target.
    WriteWholeFile(start / "taken.mpp/inside", "kept");
    // The names in the folder are compared before and after, so a leftover temporary file shows up
    // whatever it is called.
    std::set<std::string> before;
    for (const auto& entry : std::filesystem::directory_iterator(start.Path()))
        before.insert(entry.path().filename().string());
    dialogs.files = {start / "taken.mpp"};
    form->SalvaComeClick();
    EXPECT_EQ(Last(), Box(98, 99));
    EXPECT_EQ(dialogs.asked.back().icon, Icon::Error);
    EXPECT_EQ(ReadWholeFile(start / "taken.mpp/inside"), "kept");
    std::set<std::string> after;
    for (const auto& entry : std::filesystem::directory_iterator(start.Path()))
        after.insert(entry.path().filename().string());
    EXPECT_EQ(after, before);

    // Declining to close asks about the open map; Yes saves it, the window stays.
    std::filesystem::remove(map);
    dialogs.asked.clear();
    // No answers the close question and Yes the question about saving. The list was just cleared,
    // so asked[0] is the close question and asked[1] the one about the map.
    dialogs.answers = {Answer::No, Answer::Yes};
    form->close();
    EXPECT_FALSE(form->Closed());
    ASSERT_EQ(dialogs.asked.size(), 3u);
    EXPECT_EQ(dialogs.asked[1].text, english[73] + map + " ?");
    EXPECT_EQ(dialogs.asked[1].caption, english[72]);
    EXPECT_EQ(dialogs.asked[1].icon, Icon::Information);
    EXPECT_EQ(ReadWholeFile(map), expected);
}

struct ThrottleCase {
    const char* name;
    // The Yes/No answers in order: the transfer's password question, then whether to save.
    std::deque<Answer> answers;
    // Cuts the line just after OK is clicked, so the dialog has read its values and the write is
    // what fails.
    bool lineDiesAfterOk;
    // What the window asked, as "kind caption | text".
    std::vector<std::string> asked;
    bool saved;
};

TEST_F(MainFormCalibrationTest, TheThrottleCalibrationWritesTheSetAndOffersToSaveIt) {
    OpenWithCalibration();
    auto message = [&](int caption, int text) {
        return "message " + english[caption] + " | " + english[text];
    };
    const std::vector<ThrottleCase> cases = {
        {"written and saved",
         {Answer::No, Answer::Yes},
         false,
         {"message Password... | Password ?", message(106, 107), "save  | " + english[103]},
         true},
        {"written, not saved",
         {Answer::No, Answer::No},
         false,
         {"message Password... | Password ?", message(106, 107)},
         false},
        {"the write fails", {}, true, {message(106, 105)}, false},
    };
    for (const auto& c : cases) {
        sim.reset();
        StartEcu();
        ASSERT_TRUE(form->ConnectEcu()) << c.name;
        // The dialog reads the calibration area without the password step.
        {
            // Sends the password over a port of its own. The inner scope closes that port before
            // the window's dialog needs the line.
            SerialSettings unlocked;
            unlocked.portName = sim->SlavePath();
            ComPort port(unlocked);
            ASSERT_TRUE(WorkshopLink(port).Exchange(WithChecksum(":S1A2B3C4D08"), 5)) << c.name;
        }
        // The file saved by an earlier row would otherwise satisfy or spoil the exists check of a
        // later one.
        std::filesystem::remove(start / "tps.mpp");
        dialogs.asked.clear();
        dialogs.answers = c.answers;
        dialogs.files = {start / "tps"};
        OnModal<TTPSCalibrationForm>([&](TTPSCalibrationForm* dialog) {
            auto* edit = dialog->findChild<QLineEdit*>("TensPotEdit");
            // The field fills once a value has come from the ECU, so OK is not clicked before the
            // dialog has read anything.
            EXPECT_TRUE(WaitFor([&] { return !edit->text().isEmpty(); })) << c.name;
            dialog->findChild<QPushButton*>("OKClaTPSBitBtn")->click();
            if (c.lineDiesAfterOk)
                sim->Server().HangUp();
        });
        form->TPSCalClick();

        std::vector<std::string> asked;
        for (const auto& a : dialogs.asked)
            asked.push_back(a.kind + " " + a.caption + " | " + a.text);
        EXPECT_EQ(asked, c.asked) << c.name;
        if (!c.lineDiesAfterOk) {
            // The ECU holds the whole set now.
            const Tabella& set = *form->Session().Calibration().Set();
            // Memory is compared with both whole block images of the set, so a write of only part
            // of it fails here.
            EXPECT_EQ(EcuBlocks(), (std::vector<std::vector<std::uint8_t>>{set.BlockImage(0),
                                                                           set.BlockImage(1)}))
                << c.name;
        } else {
            EXPECT_EQ(dialogs.asked.back().icon, Icon::Error) << c.name;
        }
        EXPECT_EQ(std::filesystem::exists(start / "tps.mpp"), c.saved) << c.name;
        if (c.saved) {
            EXPECT_EQ(ReadWholeFile(start / "tps.mpp"), MapFileBytes(EcuBlocks())) << c.name;
        }
    }
}

// The descriptor is put in place and the console is started and stopped, so the missing device and
// set come from calibration being off, not from a missing file or connection.
TEST_F(MainFormCalibrationTest, TheShippedProgramOffersNoCalibration) {
    std::filesystem::copy_file(kData + "/GEN_CAL00001$01.DGN", start / "GEN_CAL00001$01.DGN");
    StartEcu();
    WriteSettingsFile(device, start / "English.dvl");
    Open();
    EXPECT_FALSE(form->Session().Calibration().Enabled());
    StartConsole();
    Item("FermaConsole")->trigger();
    EXPECT_EQ(form->Session().Calibration().Device(), nullptr);
    EXPECT_EQ(form->Session().Calibration().Set(), nullptr);

    // Every menu entry and button is one of the console's own; the two map entries stay off.
    const std::set<std::string> known = {"Apri",
                                         "ApriItem",
                                         "SalvaCome",
                                         "Salva",
                                         "Dispositivo",
                                         "Opzioni",
                                         "ApriRegistrazione",
                                         "SchedaServizio",
                                         "Esci",
                                         "ConsoleMenu",
                                         "ConsoleMenuItem",
                                         "AvviaConsole",
                                         "FermaConsole",
                                         "Zoom",
                                         "Ripristina",
                                         "Linguaggio",
                                         "Codici",
                                         "DataLogger",
                                         "DataLoggerItem",
                                         "AvviaAcquisizione",
                                         "FermaAcquisizione",
                                         "COM",
                                         "COMItem",
                                         "Porta",
                                         "BaudRate",
                                         "Diagnostica",
                                         "FineLinea"};
    for (QAction* action : form->findChildren<QAction*>()) {
        // Qt's own actions (the tool buttons' menus, the text edits') carry no name.
        if (action->objectName().isEmpty())
            continue;
        // Fails only on names outside the list; a listed entry that is absent goes unnoticed.
        EXPECT_TRUE(known.count(action->objectName().toStdString()))
            << action->objectName().toStdString();
    }
    // Nameless actions are not skipped here, so a top-level menu without a name fails too.
    for (QAction* action : form->menuBar()->actions())
        EXPECT_TRUE(known.count(action->objectName().toStdString()))
            << action->objectName().toStdString();
    EXPECT_FALSE(Item("Salva")->isEnabled());
    EXPECT_FALSE(Item("SalvaCome")->isEnabled());
    const std::set<std::string> buttons = {
        "AvviaAcquisizioneSpeedButton", "FermaAcquisizioneSpeedButton", "AvviaConsoleSpeedButton",
        "FermaConsoleSpeedButton", "DiagnosiSpeedButton", "FineLineaSpeedButton",
        // The Trend page's.
        "TrendPause"};
    for (QAbstractButton* button : form->findChildren<QAbstractButton*>()) {
        // Other buttons without a name are not skipped: an empty name is not in the list and fails
        // the check.
        const std::string name = button->objectName().toStdString();
        // Qt's own: the tab bar's scroll arrows and the menu bar's overflow button.
        if (qobject_cast<QTabBar*>(button->parent()) || name.rfind("qt_", 0) == 0)
            continue;
        EXPECT_TRUE(buttons.count(name)) << name;
    }
    EXPECT_TRUE(form->findChild<QLabel*>("MlutiMapWarningLabel")->isHidden());
}

} // namespace
