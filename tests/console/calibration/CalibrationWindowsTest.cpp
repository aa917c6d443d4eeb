#include "console/calibration/CPasswordForm.h"
#include "console/calibration/CTPSCalibration.h"
#include "console/calibration/CalibrationDevice.h"
#include "console/calibration/Tabella.h"
#include "console/calibration/TransferProgress.h"
#include "console/calibration/TransferQuestion.h"
#include "console/calibration/Variable.h"
#include "console/calibration/VariableLookup.h"
#include "console/config/Appcfg.h"
#include "console/link/LinkFrames.h"
#include "console/link/WorkshopLink.h"
#include "console/live/ConsoleDevice.h"
#include "console/messages/MessageList.h"
#include "console/shell/LoadMessages.h"
#include "tests/console/link/EcuSimLine.h"
#include "tests/support/OnModal.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempFolder.h"

#include "CalibrationTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

using namespace console;
using namespace platform;

namespace {

using Answer = Dialogs::Answer;
using Icon = Dialogs::Icon;

// The directory comes from the build as a macro; paths are made by appending a slash and the file
// name.
const std::string kData = DRAVINA_DATA_DIR;

// Polls `done` while running the Qt event loop, because timers and queued events of the window
// under test make no progress while the test just sleeps. The condition is checked before the
// deadline, so one that already holds succeeds even with ms = 0.
bool WaitFor(const std::function<bool()>& done, int ms = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(5);
    }
    return true;
}

// Sends press and release straight to the widget, so focus does not matter and the handlers have
// run by the time this returns.
void Key(QWidget* target, int key, const QString& text = QString()) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

void Type(QWidget* target, const std::string& text) {
    for (const char c : text) {
        // Qt's key codes for letters are the upper case ones, while the text keeps its case: 'a'
        // goes out as Key_A with the text "a". The upper case seen in the tests is therefore the
        // form's work.
        const QChar q = QChar::fromLatin1(c);
        Key(target, q.toUpper().unicode(), QString(q));
    }
}

// The click closes the form only if `digits` brought the entry to eight, since the button is
// disabled before that.
void TypePassword(TPasswordForm* form, const std::string& digits) {
    Type(form->PasswordMaskEdit(), digits);
    form->CloseBitBtn()->click();
}

// ---- the password dialog

struct KeyCase {
    const char* name;
    // Feeds the edit of a fresh form; the fields after it give the expected text and whether the
    // close button is then enabled.
    std::function<void(QWidget*)> keys;
    QString text;
    bool closable;
};

TEST(PasswordForm, TakesOnlyHexDigitsInUpperCaseAndClosesOnlyAfterEight) {
    const std::vector<KeyCase> cases = {
        {"lower case a is the digit A", [](QWidget* e) { Type(e, "a"); }, "A", false},
        {"g, blank and Backspace change nothing",
         [](QWidget* e) {
             // Of the three characters only the 1 is taken; g is the first letter past the hex
             // digits.
             Type(e, "1g ");
             Key(e, Qt::Key_Backspace, "\b");
             Key(e, Qt::Key_Delete);
         },
         "1", false},
        {"seven digits are not enough", [](QWidget* e) { Type(e, "0a1b2c3"); }, "0A1B2C3", false},
        {"eight digits open the close button", [](QWidget* e) { Type(e, "deadBEEF"); }, "DEADBEEF",
         true},
        {"a full entry can no longer be edited",
         [](QWidget* e) {
             Type(e, "12345678");
             Key(e, Qt::Key_Backspace, "\b");
             Key(e, Qt::Key_Left);
             Type(e, "9");
         },
         "12345678", true},
        {"paste is held off",
         [](QWidget* e) {
             // Built by hand because Key sends no modifiers; \x16 is the control character that
             // Ctrl+V carries as its text.
             QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, "\x16");
             QApplication::sendEvent(e, &paste);
         },
         "", false},
    };
    for (const auto& c : cases) {
        // A new form per case, so digits from one case do not count towards the eight of the next.
        TPasswordForm form(nullptr);
        QLineEdit* edit = form.PasswordMaskEdit();
        c.keys(edit);
        EXPECT_EQ(edit->text(), c.text) << c.name;
        // Accepted() counts the digits taken: 7 in the seven-digit case, 0 after the paste.
        EXPECT_EQ(form.Accepted(), static_cast<int>(c.text.size())) << c.name;
        EXPECT_EQ(form.CloseBitBtn()->isEnabled(), c.closable) << c.name;
        // Shown masked, never in the clear.
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password) << c.name;
        EXPECT_EQ(edit->displayText(), QString(c.text.size(), '#')) << c.name;
    }
}

TEST(PasswordForm, StaysOpenUntilEightDigitsAndHandsThemOverOnce) {
    bool stayedOpen = false;
    // Registered before the prompt runs, because that call does not return until the form has
    // closed.
    OnModal<TPasswordForm>([&](TPasswordForm* form) {
        Type(form->PasswordMaskEdit(), "1a2b3c4");
        // With seven digits in, the button, Escape and close() must all leave the form open; the
        // eighth digit then lets the same click close it.
        form->CloseBitBtn()->click();
        Key(form->PasswordMaskEdit(), Qt::Key_Escape);
        form->close();
        stayedOpen = form->isVisible();
        Type(form->PasswordMaskEdit(), "d");
        form->CloseBitBtn()->click();
    });
    // Prompt returns a callable, which the transfers below take as an argument; here the test
    // calls it itself.
    const auto password = TPasswordForm::Prompt(nullptr)();
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(password, std::optional<std::string>("1A2B3C4D"));
}

// ---- a transfer through the windows

// The captions and bar ranges the progress windows showed, in order.
class ProgressWatch : public QObject {
public:
    // A filter on the application object also sees the events of widgets created later, so the
    // progress window need not exist yet.
    ProgressWatch() { QApplication::instance()->installEventFilter(this); }
    ~ProgressWatch() override { QApplication::instance()->removeEventFilter(this); }
    std::vector<std::string> captions;
    // Stays -1 until a caption change finds a bar in the window.
    int maximum = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The window is picked out by its object name, so renaming it would leave the captions
        // empty.
        if (event->type() == QEvent::WindowTitleChange && watched->objectName() == "TrasfProgr") {
            auto* window = static_cast<QWidget*>(watched);
            captions.push_back(window->windowTitle().toStdString());
            if (auto* bar = window->findChild<QProgressBar*>("ProgressBar1"))
                maximum = bar->maximum();
        }
        // False lets the event go on to its window; the filter only listens.
        return false;
    }
};

TEST(TransferWindows, WriteShowsEveryBlockAndSendsAPasswordOnlyAfterYes) {
    struct Case {
        Answer answer;
        // The expected number of G frames; the field below holds the four bytes then found in the
        // ECU at 0x0002FFF0. On No they are the ones it started with, on Yes the typed digits,
        // 0a0b0c0d as 0A 0B 0C 0D.
        int passwordWrites;
        std::vector<std::uint8_t> passwordBytes;
    };
    for (const Case& c : {Case{Answer::No, 0, {0x1A, 0x2B, 0x3C, 0x4D}},
                          Case{Answer::Yes, 1, {0x0A, 0x0B, 0x0C, 0x0D}}}) {
        EcuSimLine line({"--calibration", "100,00010000,00010100,00010200", "--codes",
                         "XFER0001,CNS00001,VER00001"});
        Tabella set(100, Addresses({0x10000, 0x10100, 0x10200}), 3, "XFER0001");
        // Marks the last byte of the first block. It is read back from 0x10000 + 99 below, so a
        // transfer that stops one byte short fails.
        Poke(set, 99, {0x5A});
        ScriptedDialogs dialogs;
        dialogs.answers = {c.answer};
        QWidget owner;
        ProgressWatch watch;
        TransferProgress progress(&owner);
        // The password form opens only after Yes, so the other case registers no handler.
        if (c.answer == Answer::Yes)
            OnModal<TPasswordForm>([](TPasswordForm* form) { TypePassword(form, "0a0b0c0d"); });

        ASSERT_TRUE(set.WriteToEcu(line.Settings(), progress, TransferQuestion(),
                                   TPasswordForm::Prompt(&owner)));
        EXPECT_EQ(watch.captions, (std::vector<std::string>{"Progress", "Computer -> ECU",
                                                            "Computer -> ECU : Block 1 / 3",
                                                            "Computer -> ECU : Block 2 / 3",
                                                            "Computer -> ECU : Block 3 / 3"}));
        EXPECT_EQ(watch.maximum, 100);
        // `progress` and `owner` are both still alive here, so the window must have gone with the
        // end of the transfer and not with them.
        EXPECT_EQ(owner.findChild<QWidget*>("TrasfProgr"), nullptr);
        ASSERT_EQ(dialogs.asked.size(), 1u);
        EXPECT_EQ(dialogs.asked[0].text, "Password ?");
        EXPECT_EQ(dialogs.asked[0].caption, "Password...");
        EXPECT_EQ(dialogs.asked[0].icon, Icon::Warning);
        EXPECT_EQ(dialogs.asked[0].buttons, Dialogs::Buttons::YesNo);
        EXPECT_EQ(line.Ecu().ReadMemory(0x10000 + 99, 1), (std::vector<std::uint8_t>{0x5A}));
        EXPECT_EQ(line.Ecu().FrameCount('G'), c.passwordWrites);
        EXPECT_EQ(line.Ecu().ReadMemory(0x0002FFF0, 4), c.passwordBytes);
    }
}

TEST(TransferWindows, ReadUnlocksTheEcuThroughThePasswordDialog) {
    EcuSimLine line;
    Tabella set(256, Addresses({0x10000, 0x10100}), 2, "CAL00001");
    QWidget owner;
    TransferProgress progress(&owner);
    int prompts = 0;
    // Counts the dialogs as well as answering them: two blocks are read, yet the password is
    // wanted once.
    OnModal<TPasswordForm>([&](TPasswordForm* form) {
        ++prompts;
        TypePassword(form, "1a2b3c4d");
    });
    ASSERT_TRUE(set.ReadFromEcu(line.Settings(), progress, TPasswordForm::Prompt(&owner)));
    EXPECT_EQ(prompts, 1);
    // Comparing the second block shows that the read went on past the first.
    EXPECT_EQ(set.BlockImage(1), line.Ecu().ReadMemory(0x10100, 256));
}

// ---- the throttle calibration dialog

// The sample descriptor and console device file against the stand-in ECU, unlocked.
class ThrottleDialog : public ::testing::Test {
protected:
    // The console device file holds the same address as text, which the last test of this fixture
    // replaces.
    static constexpr std::uint32_t kThrottle = 0x00020A10;

    void SetUp() override {
        // The set and the offsets are derived from the descriptor, so it has to load first. A
        // failed assertion here makes gtest skip the test body.
        ASSERT_TRUE(device.LoadDevice(kData + "/GEN_CAL00001$01.DGN"));
        set = std::make_unique<Tabella>(device.BlockSize(), device.BlockAddresses(),
                                        device.BlockCount(), "CAL00001");
        LoadMessages(kData + "/English.dvl", messages);
        minOffset = Offset("TPS_RAW_MIN");
        maxOffset = Offset("TPS_RAW_MAX");
        // Different raw values tell the blocks apart: 0x20 and 0xD0 show as 32 and 208, 0x21 and
        // 0xD1 as 33 and 209.
        line.Ecu().WriteMemory(0x10000 + minOffset, {0x20});
        line.Ecu().WriteMemory(0x10000 + maxOffset, {0xD0});
        line.Ecu().WriteMemory(0x10100 + minOffset, {0x21});
        line.Ecu().WriteMemory(0x10100 + maxOffset, {0xD1});
        line.Ecu().WriteMemory(kThrottle, {37});
        // The dialog reads the calibration area without the password step.
        ComPort port(line.Settings());
        std::string unlock = ":S1A2B3C4D08";
        // The checksum covers the text up to here and follows it as the last byte, so it is
        // computed once the rest of the frame is complete.
        unlock += static_cast<char>(FrameChecksum(unlock));
        ASSERT_TRUE(WorkshopLink(port).Exchange(unlock, 5));
        serial = line.Settings();
    }

    // The offset counts from the start of a block, so one number serves both block addresses.
    unsigned Offset(const std::string& name) {
        return VariableLookup::Find(device.Elements(), device.ElementCount(), name).copy.Offset();
    }
    // Reads the engineering value from the set in memory, not from the ECU. GetVal works on the
    // current block, so the block is switched and then put back, which leaves the dialog's choice
    // of block intact for other checks.
    double Stored(const std::string& name, unsigned block) {
        const unsigned was = set->GetBlock();
        set->SetBlock(block);
        const double value =
            VariableLookup::Find(device.Elements(), device.ElementCount(), name).copy.GetVal(*set);
        set->SetBlock(was);
        return value;
    }
    // Runs the dialog; `work` drives it once it polls.
    int Run(const std::function<void(TTPSCalibrationForm*)>& work,
            const ConsoleDevice* doc = nullptr) {
        TTPSCalibrationForm form(nullptr);
        // The form gets pointers to the fixture's data, and to `doc` if given, so these must
        // outlive exec().
        form.Prepare(&device.Elements(), set.get(), set->BlockCount(), &serial,
                     device.ElementCount(), doc ? doc : &consoleDevice, &messages);
        OnModal<TTPSCalibrationForm>(work);
        const int result = form.exec();
        // The form is local to Run, so its pending values are copied to the fixture, where the
        // tests read them afterwards.
        pendingMin = form.PendingMin();
        pendingMax = form.PendingMax();
        return result;
    }
    // The edit is found by object name and used at once, so the form must have a child of that
    // name.
    static QString Text(QWidget* form, const char* edit) {
        return form->findChild<QLineEdit*>(edit)->text();
    }
    // Waits up to WaitFor's default of ten seconds, since the texts follow readings that arrive
    // while the dialog runs.
    static bool Shows(QWidget* form, const char* edit, const char* text) {
        return WaitFor([&] { return Text(form, edit) == text; });
    }
    // An index past the end gives a text instead of reading beyond the list.
    std::string Asked(std::size_t i) const {
        if (i >= dialogs.asked.size())
            return "(nothing)";
        return dialogs.asked[i].caption + " | " + dialogs.asked[i].text;
    }

    EcuSimLine line;
    CalibrationDevice device;
    std::unique_ptr<Tabella> set;
    MessageList messages;
    // Loaded when the fixture is constructed, before SetUp runs.
    const ConsoleDevice consoleDevice = ConsoleDevice::Load(kData + "/CNS_DEMO0001$01.DCN");
    SerialSettings serial;
    ScriptedDialogs dialogs;
    unsigned minOffset = 0;
    unsigned maxOffset = 0;
    std::uint8_t pendingMin = 0;
    std::uint8_t pendingMax = 0;
};

TEST_F(ThrottleDialog, F1AndF2TakeTheReadingAndOkStoresThemInTheCurrentBlock) {
    const int result = Run([&](TTPSCalibrationForm* form) {
        ASSERT_TRUE(Shows(form, "ValTPSMinEdit", "32"));
        EXPECT_EQ(Text(form, "ValTPSMaxEdit"), "208");
        ASSERT_TRUE(Shows(form, "TensPotEdit", "37"));
        // F1 goes to the block selector and F2 to the form itself, so the keys have to work with a
        // child widget as the target too.
        Key(form->findChild<QComboBox*>("SelBlock"), Qt::Key_F1);
        // The new reading must be on show before F2 is sent, or the key could take the old 37 as
        // the maximum.
        line.Ecu().WriteMemory(kThrottle, {200});
        ASSERT_TRUE(Shows(form, "TensPotEdit", "200"));
        Key(form, Qt::Key_F2);
        EXPECT_EQ(Text(form, "ValTPSMinEdit"), "37");
        EXPECT_EQ(Text(form, "ValTPSMaxEdit"), "200");
        form->findChild<QPushButton*>("OKClaTPSBitBtn")->click();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(Stored("TPS_RAW_MIN", 0), 37.0);
    EXPECT_EQ(Stored("TPS_RAW_MAX", 0), 200.0);
    // Nothing has filled block 1 of the set. The 0 shows that neither OK nor the dialog's reading
    // touched it, though the ECU holds 33 there.
    EXPECT_EQ(Stored("TPS_RAW_MIN", 1), 0.0);
    EXPECT_TRUE(dialogs.asked.empty()) << Asked(0);
}

TEST_F(ThrottleDialog, ABlockSwitchReadsThatBlockButKeepsThePendingValues) {
    Run([&](TTPSCalibrationForm* form) {
        auto* selBlock = form->findChild<QComboBox*>("SelBlock");
        EXPECT_FALSE(selBlock->isHidden());
        EXPECT_EQ(selBlock->count(), 2);
        ASSERT_TRUE(Shows(form, "TensPotEdit", "37"));
        // Makes 37 the pending minimum; the pending maximum stays at the 208 read from block 0 on
        // opening.
        Key(form, Qt::Key_F1);
        selBlock->setCurrentIndex(1);
        // The edits now show block 1 as the ECU holds it, 33 and 209, while the pending pair is
        // still 37 and 208. OK writes that pair, not the texts on show.
        ASSERT_TRUE(Shows(form, "ValTPSMinEdit", "33"));
        EXPECT_EQ(Text(form, "ValTPSMaxEdit"), "209");
        form->findChild<QPushButton*>("OKClaTPSBitBtn")->click();
    });
    EXPECT_EQ(pendingMin, 37);
    EXPECT_EQ(pendingMax, 0xD0);
    // The dialog leaves the set on the block that was chosen in it.
    EXPECT_EQ(set->GetBlock(), 1u);
    EXPECT_EQ(Stored("TPS_RAW_MIN", 1), 37.0);
    EXPECT_EQ(Stored("TPS_RAW_MAX", 1), 208.0);
    EXPECT_EQ(Stored("TPS_RAW_MIN", 0), 0.0);
}

TEST_F(ThrottleDialog, FailedPollsCloseTheDialogWithOneMessage) {
    const int result = Run([&](TTPSCalibrationForm* form) {
        // Waiting for a good reading first makes sure that the failure comes from polling and not
        // from opening the dialog.
        ASSERT_TRUE(Shows(form, "TensPotEdit", "37"));
        // The line goes dead: every try of the next poll fails at once.
        line.Sim().Server().HangUp();
    });
    EXPECT_EQ(result, QDialog::Rejected);
    // A fatal check, since asked[0] is indexed directly below.
    ASSERT_EQ(dialogs.asked.size(), 2u);
    EXPECT_EQ(Asked(0), messages[110] + " | " + messages[111]);
    EXPECT_EQ(dialogs.asked[0].icon, Icon::Warning);
    // The closing presence check finds no ECU either.
    EXPECT_EQ(Asked(1), messages[109] + " | " + messages[115]);
}

TEST_F(ThrottleDialog, AReadingAddressOfOtherThanEightHexDigitsIsNeverPolled) {
    TempFolder folder;
    std::string text = ReadWholeFile(kData + "/CNS_DEMO0001$01.DCN");
    // The shorter text is still the number 0x20A10, so what the dialog turns down is the way it is
    // written. replace() throws if the sample file no longer holds the original text.
    text.replace(text.find("00020A10"), 8, "20a10");
    WriteWholeFile(folder / "CNS_DEMO0001$01.DCN", text);
    const ConsoleDevice doc = ConsoleDevice::Load(folder / "CNS_DEMO0001$01.DCN");
    // Taken after SetUp, so that the difference measures only the frames sent by the dialog.
    const int before = line.Ecu().FrameCount('R');

    // The two limits are still read and shown; only polling is refused, and the dialog ends by
    // itself without a button being pressed.
    const int result = Run(
        [&](TTPSCalibrationForm* form) { EXPECT_TRUE(Shows(form, "ValTPSMaxEdit", "208")); }, &doc);
    EXPECT_EQ(result, QDialog::Rejected);
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(Asked(0), messages[110] + " | " + messages[111]);
    // The two variables only.
    EXPECT_EQ(line.Ecu().FrameCount('R'), before + 2);
}

} // namespace
