#include "console/link/ComPort.h"
#include "console/live/ConsoleDevice.h"
#include "console/workshop/CFineLineaForm.h"
#include "console/workshop/ClickLabel.h"
#include "console/workshop/EndOfLineScales.h"
#include "platform/Convert.h"
#include "platform/FormatSettings.h"
#include "platform/qt/QtText.h"
#include "platform/ui/Application.h"
#include "platform/ui/Contrast.h"
#include "tests/console/workshop/EcuLine.h"
#include "tests/console/workshop/Messages.h"
#include "tests/support/HeadlessWayland.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/ShorterTimeouts.h"
#include "tests/support/TestStation.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <ostream>

using namespace console;
using namespace platform;

namespace {

using Live = TFineLineaForm::LiveState;

// A live label is red, as dark or as light as its own background needs.
void ExpectLiveRed(const QLabel* label) {
    const QColor text = label->palette().color(QPalette::WindowText);
    EXPECT_EQ(text.hslHue(), 0) << text.name().toStdString();
    EXPECT_GT(text.hslSaturation(), 200) << text.name().toStdString();
    EXPECT_GE(Contrast(text, label->palette().color(QPalette::Window)), 4.5)
        << text.name().toStdString();
}

// The address under the live labels. The dialog isn't given it directly but takes it from the
// device, so a Rig without a device makes no throttle reads.
constexpr std::uint32_t kThrottle = 0x00020A10;
// Start of the end-of-line block. Poke addresses minus this give the byte index used in the tests:
// 00020802 is byte 2, and 00020836 is byte 54, since 0x36 is 54.
constexpr std::uint32_t kBlock = 0x00020800;

// The sample console device file, whose code 9 row names 00020A10.
std::unique_ptr<ConsoleDevice> SampleDevice() {
    auto device = std::make_unique<ConsoleDevice>(ConsoleDevice::Load(SAMPLE_DEVICE_FILE));
    device->CheckLoaded();
    return device;
}

// A dialog on its own stand-in ECU, shown but not run modally, so a test drives the ticks.
class Rig {
public:
    explicit Rig(const std::vector<std::string>& flags = {}, bool withDevice = true)
        : line(flags), port(line.Settings()), messages(NumberedMessages()),
          device(withDevice ? SampleDevice() : nullptr), form(nullptr, messages) {
        // Formats() is shared by the whole process, so the old settings are kept here and put back
        // by the destructor. Fixing the separators and date order lets tests compare literal texts
        // such as "0.023" and "15/05/2003" on a machine with any locale.
        saved_ = Formats();
        Formats().decimalSeparator = '.';
        Formats().dateSeparator = '/';
        Formats().shortDateFormat = "dd/mm/yyyy";
        form.SetPort(&port);
        form.SetDevice(device.get());
        form.SetPortDevice(line.Settings().portName);
    }
    ~Rig() { Formats() = saved_; }

    QLineEdit* Edit(const char* name) { return form.findChild<QLineEdit*>(name); }
    ClickLabel* Label(const char* name) { return form.findChild<ClickLabel*>(name); }
    QString Text(const char* name) { return Edit(name)->text(); }
    // Changes the ECU's memory directly, without a frame on the line, so it doesn't disturb the
    // counts of reads and writes.
    void SetThrottle(std::uint8_t value) { line.Ecu().WriteMemory(kThrottle, {value}); }
    // Counts the frames that begin with R, the throttle address and a length of 01. Matching at
    // position 0 only makes rfind a prefix test, which leaves the rest of the frame out of it.
    int ThrottleReads() {
        int reads = 0;
        for (const auto& frame : line.Frames())
            reads += frame.rfind(":R00020A1001", 0) == 0;
        return reads;
    }
    // Same prefix count for block reads. The length here is 3C, so a read asks for 60 bytes, four
    // more than the 56 that a write covers.
    int BlockReads() {
        int reads = 0;
        for (const auto& frame : line.Frames())
            reads += frame.rfind(":R000208003C", 0) == 0;
        return reads;
    }
    // The part of the block that a write sends, taken straight from the ECU's memory and not from
    // what the dialog shows.
    std::vector<std::uint8_t> Memory56() { return line.Ecu().ReadMemory(kBlock, 56); }

    // Declaration order matters. The port is built from the line's settings, and the form is given
    // raw pointers to the port and device, so the form comes after them and is destroyed before
    // them.
    EcuLine line;
    ComPort port;
    MessageList messages;
    std::unique_ptr<ConsoleDevice> device;
    ScriptedDialogs dialogs;
    TFineLineaForm form;
    // Where a write goes after the block was read, when not to the same ECU.
    ComPort* writePort = nullptr;

private:
    FormatSettings saved_;
};

// Press, release, second press as a double-click, release: what the window system delivers.
void DoubleClick(QWidget* widget) {
    // A point just inside the top left corner, so even a label with no text is hit.
    const QPointF at(2, 2);
    const QPointF global = widget->mapToGlobal(at);
    for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                            QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        // The last but one argument tells which buttons are down after the event: the left one
        // during a press or double-click, none once it is released.
        QMouseEvent event(type, at, global, Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        // sendEvent delivers at once and doesn't take ownership, so the event can live on the
        // stack and the caller can check the result on the next line.
        QApplication::sendEvent(widget, &event);
    }
}

// A single press and release. It stays apart from DoubleClick because the labels answer the two
// differently: a click picks the live label, a double-click stores its number.
void Click(QWidget* widget) {
    const QPointF at(2, 2);
    const QPointF global = widget->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

TEST(FineLineaForm, CaptionsAndTheStartingStateOfTheControls) {
    Rig rig;
    EXPECT_EQ(rig.form.windowTitle(), "M149");
    EXPECT_EQ(rig.form.State(), Live::BlockReadDue);
    EXPECT_FALSE(rig.Edit("FMinEdit")->isEnabled());
    EXPECT_TRUE(rig.Edit("FMinEdit")->isReadOnly());
    EXPECT_FALSE(rig.Edit("FMaxEdit")->isEnabled());
    EXPECT_FALSE(rig.Edit("MapIDEdit")->isEnabled());
    EXPECT_TRUE(rig.Edit("Idle0Edit")->isReadOnly());
    EXPECT_TRUE(rig.Edit("DataEdit")->isReadOnly());
    EXPECT_FALSE(rig.Edit("COMin0Edit")->isReadOnly());
    for (const char* name : {"FMinSetLabel", "FMaxSetLabel"}) {
        EXPECT_TRUE(rig.Label(name)->text().isEmpty());
        ExpectLiveRed(rig.Label(name));
    }
    auto* pages = rig.form.findChild<QTabWidget*>("PageControl1");
    ASSERT_EQ(pages->count(), 2);
    EXPECT_EQ(pages->tabText(0), "M155");
    EXPECT_EQ(pages->tabText(1), "M156");
    EXPECT_EQ(rig.form.findChild<QPushButton*>("SetFineLineaButton")->text(), "M161");
    EXPECT_TRUE(rig.form.findChild<QPushButton*>("SetDefEndLineButton")->isHidden());
    EXPECT_EQ(rig.form.findChild<QPushButton*>("LeggiOreButton")->text(), "M195");
    auto* timer = rig.form.findChild<QTimer*>("Timer");
    EXPECT_EQ(timer->interval(), 100);
    EXPECT_FALSE(timer->isActive());
    rig.form.show();
    EXPECT_TRUE(timer->isActive());
}

TEST(FineLineaForm, TheFirstTickShowsTheBlockTheNextOnesFollowTheThrottle) {
    // The pokes put chosen raw values under scaled fields. Byte 3 over 128 is 0.0234, shown as
    // 0.023. Idle bytes count from 128 in steps of 0.39, so 00 gives -128 * 0.39 = -49.92 and FF
    // gives 127 * 0.39 = 49.53.
    Rig rig({"--poke", "00020802=03", "--poke", "00020836=00FF"});
    rig.form.TimerTimer();
    EXPECT_EQ(rig.form.State(), Live::MinimumLive);
    EXPECT_EQ(rig.Text("FMinEdit"), "26");
    EXPECT_EQ(rig.Text("FMaxEdit"), "228");
    EXPECT_EQ(rig.Text("COMin0Edit"), "0.023");
    EXPECT_EQ(rig.Text("COMin1Edit"), "1.000");
    EXPECT_EQ(rig.Text("CInjTotale1Edit"), "1.016");
    EXPECT_EQ(rig.Text("Idle0Edit"), "-49.92");
    EXPECT_EQ(rig.Text("Idle1Edit"), "49.53");
    EXPECT_EQ(rig.Text("NTelaioEdit"), "ZDMVA12B0CB004711");
    EXPECT_EQ(rig.Text("NMotoreEdit"), "AM6-3344521");
    EXPECT_EQ(rig.Text("DataEdit"), "15/05/2003");
    EXPECT_EQ(rig.Text("MapIDEdit"), "258");
    EXPECT_EQ(rig.form.ThrottleAddress(), "00020A10");
    // The tick that reads the block doesn't read the throttle as well, so the live label is still
    // empty here.
    EXPECT_TRUE(rig.Label("FMinSetLabel")->text().isEmpty());

    rig.SetThrottle(40);
    rig.form.TimerTimer();
    EXPECT_EQ(rig.Label("FMinSetLabel")->text(), "40");
    rig.SetThrottle(41);
    rig.form.TimerTimer();
    EXPECT_EQ(rig.Label("FMinSetLabel")->text(), "41");
    EXPECT_TRUE(rig.Label("FMaxSetLabel")->text().isEmpty());
    // Two more ticks have passed and the block was still read just once: while a label is live,
    // ticks ask for the throttle alone.
    EXPECT_EQ(rig.BlockReads(), 1);
    EXPECT_TRUE(rig.dialogs.asked.empty());
}

TEST(FineLineaForm, F1StopsTheMinimumAndTheMaximumFollowsFromTheSecondTick) {
    if (OnHeadlessWayland())
        GTEST_SKIP() << "no key reaches a line edit without a seat";
    Rig rig;
    rig.form.TimerTimer();
    rig.SetThrottle(30);
    QTest::keyClick(rig.Edit("COMin0Edit"), Qt::Key_F1);
    EXPECT_EQ(rig.form.State(), Live::MaximumNext);
    EXPECT_EQ(rig.Label("FMinSetLabel")->text(), "30");
    // F1 outside state 0 reads nothing.
    const int reads = rig.ThrottleReads();
    rig.form.FormKeyDown(Qt::Key_F1);
    EXPECT_EQ(rig.ThrottleReads(), reads);
    EXPECT_EQ(rig.form.State(), Live::MaximumNext);

    rig.SetThrottle(200);
    rig.form.TimerTimer();
    EXPECT_EQ(rig.form.State(), Live::MaximumLive);
    EXPECT_TRUE(rig.Label("FMaxSetLabel")->text().isEmpty());
    rig.form.TimerTimer();
    EXPECT_EQ(rig.Label("FMaxSetLabel")->text(), "200");
    EXPECT_EQ(rig.Label("FMinSetLabel")->text(), "30");
    EXPECT_EQ(rig.form.State(), Live::MaximumLive);
}

TEST(FineLineaForm, DoubleClickOnTheMaximumStoresItAndTheBlockIsReadOnTheThirdTick) {
    Rig rig;
    rig.form.TimerTimer();
    rig.form.FormKeyDown(Qt::Key_F1);
    rig.form.TimerTimer();
    // 0xD7 is 215. It has to be set before the next tick, because the double-click stores the
    // number the label shows.
    rig.SetThrottle(0xD7);
    rig.form.TimerTimer();
    ASSERT_EQ(rig.Label("FMaxSetLabel")->text(), "215");
    const int blockReads = rig.BlockReads();

    // The store writes one byte at offset 1 of the block and then reads the block again. That is
    // where the new FMaxEdit text and the one extra block read come from.
    DoubleClick(rig.Label("FMaxSetLabel"));
    EXPECT_EQ(rig.form.State(), Live::MaximumWritten);
    EXPECT_EQ(rig.Label("FMaxSetLabel")->palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_EQ(rig.line.Ecu().ReadMemory(kBlock + 1, 1), std::vector<std::uint8_t>{0xD7});
    EXPECT_EQ(rig.Text("FMaxEdit"), "215");
    EXPECT_EQ(rig.BlockReads(), blockReads + 1);

    // After the store, two ticks pass without touching the throttle: MaximumWritten to
    // BlockReadNext, then to BlockReadDue. The third reads the block and returns to MinimumLive,
    // which makes two block reads since the count was taken.
    const int throttleReads = rig.ThrottleReads();
    rig.form.TimerTimer();
    EXPECT_EQ(rig.form.State(), Live::BlockReadNext);
    rig.form.TimerTimer();
    EXPECT_EQ(rig.form.State(), Live::BlockReadDue);
    EXPECT_EQ(rig.ThrottleReads(), throttleReads);
    rig.form.TimerTimer();
    EXPECT_EQ(rig.form.State(), Live::MinimumLive);
    EXPECT_EQ(rig.BlockReads(), blockReads + 2);
    // The cycle is closed: the next tick feeds the minimum label again, 0x21 being 33.
    rig.SetThrottle(0x21);
    rig.form.TimerTimer();
    EXPECT_EQ(rig.Label("FMinSetLabel")->text(), "33");
}

TEST(FineLineaForm, ClicksChooseTheLiveLabelAndADoubleClickOnTheMinimumStoresIt) {
    Rig rig;
    rig.form.TimerTimer();
    rig.form.FormKeyDown(Qt::Key_F1);
    EXPECT_EQ(rig.form.State(), Live::MaximumNext);
    Click(rig.Label("FMinSetLabel"));
    EXPECT_EQ(rig.form.State(), Live::MinimumLive);
    rig.SetThrottle(0x11);
    rig.form.TimerTimer();
    EXPECT_EQ(rig.Label("FMinSetLabel")->text(), "17");
    Click(rig.Label("FMaxSetLabel"));
    EXPECT_EQ(rig.form.State(), Live::MaximumLive);
    ExpectLiveRed(rig.Label("FMaxSetLabel"));

    DoubleClick(rig.Label("FMinSetLabel"));
    EXPECT_EQ(rig.form.State(), Live::MaximumNext);
    EXPECT_EQ(rig.line.Ecu().ReadMemory(kBlock, 1), std::vector<std::uint8_t>{0x11});
    EXPECT_EQ(rig.Text("FMinEdit"), "17");
    EXPECT_EQ(rig.Label("FMinSetLabel")->palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_TRUE(rig.dialogs.asked.empty());
}

TEST(FineLineaForm, WithoutAThrottleAddressTheLiveLabelsStayAsTheyAre) {
    // No device means no throttle address. The block read doesn't depend on it, so FMinEdit still
    // fills, and the states still advance; only the live readings are left out.
    Rig rig({}, false);
    rig.form.TimerTimer();
    rig.form.TimerTimer();
    rig.form.FormKeyDown(Qt::Key_F1);
    EXPECT_EQ(rig.form.State(), Live::MaximumNext);
    rig.form.TimerTimer();
    rig.form.TimerTimer();
    EXPECT_EQ(rig.ThrottleReads(), 0);
    EXPECT_TRUE(rig.Label("FMinSetLabel")->text().isEmpty());
    EXPECT_TRUE(rig.Label("FMaxSetLabel")->text().isEmpty());
    EXPECT_EQ(rig.Text("FMinEdit"), "26");
    EXPECT_TRUE(rig.dialogs.asked.empty());
    // An empty label holds no number: nothing is written.
    EXPECT_THROW(rig.form.FMinSetLabelDblClick(), EConvertError);
    EXPECT_EQ(rig.line.Ecu().FrameCount('W'), 0);
}

TEST(FineLineaForm, AWriteWithoutChangesStoresTheSame56Bytes) {
    // An 18-character frame number followed by NUL bytes, and idle offsets whose way back
    // lands within a rounding error of the byte.
    Rig rig(
        {"--poke", "00020808=4142434445464748494A4B4C4D4E4F5051520000", "--poke", "00020836=7F88"});
    // Taken before the first tick, so it holds the poked bytes as the ECU had them. The 18
    // characters and two NULs fill bytes 8 to 27, and the idle offsets are bytes 54 and 55.
    const auto before = rig.Memory56();
    rig.form.TimerTimer();
    EXPECT_EQ(rig.Text("NTelaioEdit"), "ABCDEFGHIJKLMNOPQR");
    rig.form.findChild<QPushButton*>("SetFineLineaButton")->click();
    EXPECT_EQ(rig.line.Ecu().FrameCount('W'), 1);
    EXPECT_EQ(rig.Memory56(), before);
    // One read came from the tick, the other follows the write and refreshes the fields from what
    // the ECU now holds.
    EXPECT_EQ(rig.BlockReads(), 2);
    EXPECT_TRUE(rig.dialogs.asked.empty());
}

struct WrittenCase {
    const char* what;
    std::vector<std::string> flags;
    // The fields set before the write, by name.
    std::map<std::string, QString> typed;
    QString line;
};

// The case's name in the test's output.
void PrintTo(const WrittenCase& c, std::ostream* out) {
    *out << c.what;
}

class WrittenLine : public ::testing::TestWithParam<WrittenCase> {};

TEST_P(WrittenLine, AfterAWriteALineSaysWhatWasWrittenAndWhetherTheReadBackMatched) {
    Rig rig(GetParam().flags);
    rig.form.TimerTimer();
    auto* line = rig.form.findChild<QLabel*>("WriteResultLabel");
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->text().isEmpty());
    for (const auto& [name, text] : GetParam().typed)
        rig.Edit(name.c_str())->setText(text);
    rig.form.findChild<QPushButton*>("SetFineLineaButton")->click();
    EXPECT_EQ(line->text(), GetParam().line);
    EXPECT_EQ(line->textFormat(), Qt::PlainText);
    EXPECT_TRUE(rig.dialogs.asked.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Writes, WrittenLine,
    ::testing::Values(
        WrittenCase{
            "unchanged", {}, {}, "Written as read: no field changed. The read-back matched."},
        WrittenCase{"twoFields",
                    {},
                    {{"COMin0Edit", "0.500"}, {"CInjTotale1Edit", "0.945"}},
                    "Written: M157 (M155), M160 (M156). The read-back matched."},
        // The ECU acknowledges but keeps its frame number.
        WrittenCase{"notKept",
                    {"--read-only", "00020808,20"},
                    {{"NTelaioEdit", "NEW"}},
                    "Written: M152. The end-of-line data read back differ from the data "
                    "written: M152."}),
    [](const auto& info) { return std::string(info.param.what); });

// The ECU's fields are text: a control character in them is shown escaped, and the bytes go
// back unchanged.
TEST(FineLineaForm, ControlCharactersInTheNumbersAreShownEscapedAndWrittenBackAsRead) {
    // "AB" ESC "[2J" and "E" TAB "1" CR.
    Rig rig({"--poke", "00020808=41421B5B324A" + std::string(28, '0'), "--poke",
             "0002081C=4509310D" + std::string(32, '0')});
    const auto before = rig.Memory56();
    rig.form.TimerTimer();
    EXPECT_EQ(rig.Text("NTelaioEdit"), "AB\\x1B[2J");
    EXPECT_EQ(rig.Text("NMotoreEdit"), "E\\x091\\x0D");
    rig.form.findChild<QPushButton*>("SetFineLineaButton")->click();
    EXPECT_EQ(rig.Memory56(), before);
}

TEST(FineLineaForm, ALineAndATipTellHowTheLiveReadingsBecomeTheEndPoints) {
    Rig rig;
    const QString hint = "The red number is the live throttle reading. F1 holds it as the "
                         "minimum and the maximum follows; a click makes a number follow again; "
                         "a double-click stores it in the ECU as the minimum or the maximum.";
    auto* caption = rig.form.findChild<QLabel*>("ThrottleHintLabel");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), hint);
    EXPECT_EQ(caption->textFormat(), Qt::PlainText);
    for (const char* name : {"FMinSetLabel", "FMaxSetLabel"})
        EXPECT_EQ(rig.Label(name)->toolTip(), PlainHint(hint.toStdString())) << name;
}

TEST(FineLineaForm, FieldsThatTakeNoTypingLookReadOnly) {
    Rig rig;
    const char* const readOnly[] = {"FMinEdit",     "FMaxEdit",     "Idle0Edit", "Idle1Edit",
                                    "NTelaioEdit",  "NMotoreEdit",  "DataEdit",  "MapIDEdit",
                                    "ContaoreEdit", "ContaoreMEdit"};
    for (const char* name : readOnly) {
        QLineEdit* edit = rig.Edit(name);
        EXPECT_TRUE(edit->isReadOnly()) << name;
        EXPECT_EQ(edit->palette().color(QPalette::Base), edit->palette().color(QPalette::Window))
            << name;
    }
    for (const char* name : {"COMin0Edit", "COMin1Edit", "CInjTotale0Edit", "CInjTotale1Edit"}) {
        QLineEdit* edit = rig.Edit(name);
        EXPECT_FALSE(edit->isReadOnly()) << name;
        EXPECT_NE(edit->palette().color(QPalette::Base), edit->palette().color(QPalette::Window))
            << name;
    }
}

// The 56 written bytes of pass k: every field differs from pass to pass, so that over the 256
// passes each scaled field meets every byte value, and the numbers every character but NUL.
std::vector<std::uint8_t> PassBlock(int k) {
    // Starting from zeros leaves the unused end of a short engine number as NUL bytes.
    std::vector<std::uint8_t> bytes(56, 0x00);
    // The cast wraps at 256, so each shifted field runs through all byte values from its own
    // starting point. With k = 200 and a shift of 64, the sum 264 becomes 8.
    const auto at = [k](int shift) { return static_cast<std::uint8_t>(k + shift); };
    bytes[0] = at(0);
    // The k added by at() leaves 255 - k, so the maximum falls while the minimum rises.
    bytes[1] = at(255 - 2 * k);
    bytes[2] = at(0);
    bytes[3] = at(64);
    bytes[4] = at(128);
    bytes[5] = at(192);
    // Written as these two whatever was there.
    bytes[6] = 0x81;
    bytes[7] = 0x00;
    // The remainder plus one lies between 1 and 255, so the 20 characters never include a NUL,
    // which would end the text early. For k = 13 the first one is 260 % 255 + 1 = 6.
    for (int i = 0; i < 20; ++i)
        bytes[8 + i] = static_cast<std::uint8_t>((k * 20 + i) % 255 + 1);
    // The length runs from 0 to 20, so both an empty engine number (k = 0) and one that fills its
    // field with no NUL after it (k = 20) are covered.
    for (int i = 0; i < k % 21; ++i)
        bytes[28 + i] = static_cast<std::uint8_t>((k * 13 + i * 7) % 255 + 1);
    // 15 May 2003.
    bytes[48] = 15;
    bytes[49] = 5;
    // The year is stored high byte first: 7 * 256 + 211 = 2003.
    bytes[50] = 0x07;
    bytes[51] = 0xD3;
    bytes[52] = at(17);
    bytes[53] = at(255 - k);
    bytes[54] = at(32);
    bytes[55] = at(160);
    return bytes;
}

TEST(FineLineaForm, AWriteWithoutChangesStoresEveryByteValueOfEveryFieldAsRead) {
    Rig rig;
    for (int k = 0; k < 256; ++k) {
        // Both separators get their turn, since a field must be read back with the same separator
        // it was shown with. The Rig restores the setting at the end.
        Formats().decimalSeparator = k % 2 == 0 ? '.' : ',';
        const auto block = PassBlock(k);
        // Placed in memory without a frame, which is why the count of W frames at the end is
        // exactly one for each pass.
        rig.line.Ecu().WriteMemory(kBlock, block);
        // A new dialog starts with the block read due, so a single tick is enough to load this
        // pass's bytes.
        TFineLineaForm form(nullptr, rig.messages);
        form.SetPort(&rig.port);
        form.TimerTimer();
        const auto shown = [&](const char* name) {
            return form.findChild<QLineEdit*>(name)->text().toStdString();
        };
        // Checking the shown text before writing separates a display error from one on the way
        // back. The ASSERTs stop at the first bad pass, and the streamed k tells which one it was.
        ASSERT_EQ(shown("COMin0Edit"), EndOfLineScales::CoText(block[2])) << k;
        ASSERT_EQ(shown("COMin1Edit"), EndOfLineScales::CoText(block[3])) << k;
        ASSERT_EQ(shown("CInjTotale0Edit"), EndOfLineScales::CoText(block[4])) << k;
        ASSERT_EQ(shown("CInjTotale1Edit"), EndOfLineScales::CoText(block[5])) << k;
        ASSERT_EQ(shown("Idle0Edit"), EndOfLineScales::IdleText(block[54])) << k;
        ASSERT_EQ(shown("Idle1Edit"), EndOfLineScales::IdleText(block[55])) << k;

        form.findChild<QPushButton*>("SetFineLineaButton")->click();
        ASSERT_EQ(rig.Memory56(), block) << "pass " << k;
    }
    EXPECT_EQ(rig.line.Ecu().FrameCount('W'), 256);
    EXPECT_TRUE(rig.dialogs.asked.empty());
}

TEST(FineLineaForm, EditedFieldsAreWrittenThroughTheirScales) {
    Rig rig;
    rig.form.TimerTimer();
    // No exit handler runs for this field, so the write must take its text as it stands. 0.023 *
    // 128 is 2.944, which has to be stored as 3; cutting off the fraction would give 2.
    rig.Edit("COMin0Edit")->setText("0.023");
    // Below the floor, so leaving the field raises it to 0.945. That text times 128 is 120.96,
    // stored as 121.
    rig.Edit("CInjTotale1Edit")->setText("0.9");
    rig.form.CInjTotale1EditExit();
    EXPECT_EQ(rig.Text("CInjTotale1Edit"), "0.945");
    // Above what one byte can hold, so leaving the field lowers it to 255 / 128, shown as 1.992.
    rig.Edit("COMin1Edit")->setText("3.5");
    rig.form.COMin1EditExit();
    EXPECT_EQ(rig.Text("COMin1Edit"), "1.992");
    rig.form.SetFinelineaButtonClick();
    const auto memory = rig.Memory56();
    EXPECT_EQ(memory[2], 3);
    EXPECT_EQ(memory[3], 255);
    // The injection floor's own text is stored as the floor.
    EXPECT_EQ(memory[5], 121);
    EXPECT_EQ(memory[6], 0x81);
    EXPECT_EQ(memory[7], 0x00);
    // These texts come from the block read back after the write, so shown and stored values agree.
    EXPECT_EQ(rig.Text("COMin0Edit"), "0.023");
    EXPECT_EQ(rig.Text("CInjTotale1Edit"), "0.945");
}

struct DateCase {
    const char* what;
    std::function<void(Rig&)> act;
    bool today;
};

// The case's name in the test's output.
void PrintTo(const DateCase& c, std::ostream* out) {
    *out << c.what;
}

class DateField : public ::testing::TestWithParam<DateCase> {};

// Passing through the date field keeps the ECU's date; a key in it or Today gives today's.
TEST_P(DateField, OnlyAKeyOrTodayReplacesTheEcusDate) {
    Rig rig;
    rig.form.show();
    rig.form.TimerTimer();
    QLineEdit* date = rig.Edit("DataEdit");
    ASSERT_EQ(date->text(), "15/05/2003");
    GetParam().act(rig);
    const auto today = Today();
    EXPECT_EQ(date->text().toStdString(), GetParam().today ? DateToStr(today) : "15/05/2003");
    rig.form.DataEditExit();
    rig.form.SetFinelineaButtonClick();
    const auto memory = rig.Memory56();
    if (GetParam().today) {
        EXPECT_EQ(memory[48], static_cast<unsigned>(today.day()));
        EXPECT_EQ(memory[49], static_cast<unsigned>(today.month()));
        EXPECT_EQ(memory[50] * 256 + memory[51], static_cast<int>(today.year()));
    } else {
        EXPECT_EQ(memory[48], 15);
        EXPECT_EQ(memory[49], 5);
        EXPECT_EQ(memory[50] * 256 + memory[51], 2003);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, DateField,
    ::testing::Values(
        DateCase{"entered", [](Rig& rig) { rig.form.DataEditEnter(); }, false},
        DateCase{"focused",
                 [](Rig& rig) {
                     QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
                     QApplication::sendEvent(rig.Edit("DataEdit"), &in);
                 },
                 false},
        DateCase{"tabbedThrough",
                 [](Rig& rig) { QTest::keyClick(rig.Edit("DataEdit"), Qt::Key_Tab); }, false},
        DateCase{"digitTyped", [](Rig& rig) { QTest::keyClick(rig.Edit("DataEdit"), Qt::Key_7); },
                 true},
        DateCase{"deleted",
                 [](Rig& rig) { QTest::keyClick(rig.Edit("DataEdit"), Qt::Key_Backspace); }, true},
        DateCase{"todayChosen",
                 [](Rig& rig) { rig.form.findChild<QToolButton*>("DataTodayButton")->click(); },
                 true}),
    [](const auto& info) { return std::string(info.param.what); });

// An ECU without a date keeps it: leaving the field does not read "00/00/0000" as one.
TEST(FineLineaForm, AnEcuWithoutADateKeepsItThroughAWrite) {
    Rig rig({"--poke", "00020830=000507D3"});
    rig.form.TimerTimer();
    EXPECT_EQ(rig.Text("DataEdit"), "00/00/0000");
    rig.form.DataEditEnter();
    EXPECT_NO_THROW(rig.form.DataEditExit());
    rig.form.SetFinelineaButtonClick();
    const auto memory = rig.Memory56();
    EXPECT_EQ(memory[48], 0);
    EXPECT_EQ(memory[49], 5);
    EXPECT_EQ(memory[50] * 256 + memory[51], 2003);
}

// The C locale's short format names the month; the field must still read what it shows.
TEST(FineLineaForm, TheDateFieldRoundTripsUnderTheCLocale) {
    Rig rig;
    InitFormatsFromLocale(QLocale::c());
    rig.form.TimerTimer();
    EXPECT_EQ(rig.Text("DataEdit"), "15/05/2003");
    rig.form.DataTodayClick();
    const auto today = Today();
    const QString shown = rig.Text("DataEdit");
    EXPECT_EQ(shown, QString::asprintf("%02u/%02u/%04d", unsigned(today.day()),
                                       unsigned(today.month()), int(today.year())));
    ASSERT_NO_THROW(rig.form.DataEditExit());
    rig.Edit("DataEdit")->setText("23/12/2026");
    ASSERT_NO_THROW(rig.form.DataEditExit());
    rig.form.SetFinelineaButtonClick();
    const auto memory = rig.Memory56();
    EXPECT_EQ(memory[48], 23);
    EXPECT_EQ(memory[49], 12);
    EXPECT_EQ(memory[50] * 256 + memory[51], 2026);
    // The date read back from the ECU is shown in the same form.
    EXPECT_EQ(rig.Text("DataEdit"), "23/12/2026");
}

TEST(FineLineaForm, TextThatIsNotANumberOrADateWritesNothing) {
    Rig rig;
    rig.form.TimerTimer();
    rig.Edit("DataEdit")->setText("no date");
    // The handlers are called directly, not through focus or click events: Qt doesn't support
    // exceptions thrown through its event dispatch, and EXPECT_THROW has to catch them here.
    EXPECT_THROW(rig.form.DataEditExit(), EConvertError);
    // The failed conversion leaves the date already in the block untouched.
    EXPECT_EQ(rig.form.Block().day, 15);
    // A valid start isn't enough: the trailing x makes the whole text fail.
    rig.Edit("CInjTotale0Edit")->setText("1.0x");
    EXPECT_THROW(rig.form.CInjTotale0EditExit(), EConvertError);
    // The write converts the texts before it sends anything, so one bad field holds back the whole
    // block and no W frame appears.
    EXPECT_THROW(rig.form.SetFinelineaButtonClick(), EConvertError);
    EXPECT_EQ(rig.line.Ecu().FrameCount('W'), 0);
}

TEST(FineLineaForm, TheHourMeterIsReadOnEnteringItsFieldOrByItsButton) {
    // The meter counts minutes in four bytes, high byte first. 0x5DC is 1500, shown as 25 hours
    // and 0 minutes; the 0x41 written below is 65, shown as 1 hour and 5 minutes.
    Rig rig({"--poke", "00021810=000005DC"});
    rig.form.ContaoreEditEnter();
    EXPECT_EQ(rig.Text("ContaoreEdit"), "25");
    EXPECT_EQ(rig.Text("ContaoreMEdit"), "0");
    rig.line.Ecu().WriteMemory(0x00021810, {0x00, 0x00, 0x00, 0x41});
    rig.form.findChild<QPushButton*>("LeggiOreButton")->click();
    EXPECT_EQ(rig.Text("ContaoreEdit"), "1");
    EXPECT_EQ(rig.Text("ContaoreMEdit"), "5");
}

TEST(FineLineaForm, TheHiddenResetWritesZeroAt2080CAndReadsTheBlock) {
    Rig rig;
    // No tick comes first, so the reset's write is the first frame on the line. The block is read
    // only after it, which shows the fields as the reset left them.
    rig.form.ResetDefEndLineButtonClick();
    EXPECT_EQ(rig.line.Frames().front(), Checked(":W0002080C0100"));
    EXPECT_EQ(rig.line.Ecu().ReadMemory(0x0002080C, 1), std::vector<std::uint8_t>{0x00});
    EXPECT_EQ(rig.BlockReads(), 1);
}

// One way for an exchange to fail: the ECU's flags, and the steps that lead to the failing
// exchange.
struct FailCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* what;
    std::vector<std::string> flags;
    void (*command)(TFineLineaForm&);
    // Exchanges the command makes before the one that fails.
    int before;
};

class Failures : public ::testing::TestWithParam<FailCase> {
protected:
    // Five failed tries, each waiting out the link's time-outs.
    ShorterTimeouts shorter;
};

TEST_P(Failures, FiveFailedTriesWarnCloseTheDialogAndStopEverything) {
    Rig rig(GetParam().flags);
    // Showing the form starts its timer and makes it visible; without this the later checks that
    // both have ended would prove nothing.
    rig.form.show();
    GetParam().command(rig.form);
    // Five failed tries must still give a single warning. The ASSERT also guards the indexing on
    // the next lines.
    ASSERT_EQ(rig.dialogs.asked.size(), 1u);
    EXPECT_EQ(rig.dialogs.asked[0].text, "M111");
    EXPECT_EQ(rig.dialogs.asked[0].caption, "M110");
    EXPECT_EQ(rig.dialogs.asked[0].icon, Dialogs::Icon::Warning);
    EXPECT_FALSE(rig.form.isVisible());
    EXPECT_EQ(rig.form.result(), QDialog::Rejected);
    EXPECT_FALSE(rig.form.findChild<QTimer*>("Timer")->isActive());
    // The total is the exchanges that worked plus five tries of the one that didn't. For the
    // unanswered throttle that is 1 + 5 = 6 frames.
    const auto frames = rig.line.Frames().size();
    EXPECT_EQ(frames, static_cast<std::size_t>(GetParam().before + 5));
    // Ticks after the end do nothing.
    rig.form.TimerTimer();
    EXPECT_EQ(rig.line.Frames().size(), frames);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, Failures,
    ::testing::Values(FailCase{"blockRead",
                               {"--bad-checksum-for", "R"},
                               [](TFineLineaForm& f) { f.TimerTimer(); },
                               0},
                      // The block read is the last thing the ECU answers.
                      FailCase{"throttleUnanswered",
                               {"--mute-after", "1"},
                               [](TFineLineaForm& f) {
                                   // The first tick uses up the one answer the ECU gives; the
                                   // second asks for the throttle and gets silence.
                                   f.TimerTimer();
                                   f.TimerTimer();
                               },
                               1},
                      FailCase{"blockWrite",
                               {"--nak-for", "W"},
                               [](TFineLineaForm& f) {
                                   f.TimerTimer();
                                   f.SetFinelineaButtonClick();
                               },
                               1},
                      FailCase{"minimumStore",
                               {"--nak-for", "W"},
                               [](TFineLineaForm& f) {
                                   // Setting the text by hand gives the store a number without any
                                   // tick, so no exchange comes before the failing write.
                                   f.findChild<ClickLabel*>("FMinSetLabel")->setText("9");
                                   f.FMinSetLabelDblClick();
                               },
                               0}),
    [](const auto& info) { return std::string(info.param.what); });

// The fields whose JSON differs between a record's before and after, with their text after.
std::map<std::string, std::string> Changed(const ProductionRecord& record) {
    std::map<std::string, std::string> changed;
    // With no block after the write there is nothing to compare. Without this check each field
    // would look changed to an empty text.
    if (record.eolAfter.isEmpty())
        return changed;
    // Whole field objects are compared, so a different raw value counts even when the text is the
    // same. Only keys of the earlier block are visited.
    for (auto field = record.eolBefore.begin(); field != record.eolBefore.end(); ++field)
        if (record.eolAfter.value(field.key()) != field.value())
            changed[field.key().toStdString()] = record.eolAfter.value(field.key())
                                                     .toObject()
                                                     .value("text")
                                                     .toString()
                                                     .toStdString();
    return changed;
}

using Fields = std::map<std::string, std::string>;
// Gives the conditional expression in the Records test an empty map, since a bare {} can't be an
// operand of ?:.
Fields NoFields() {
    return {};
}

constexpr const char* kFrame = "ZDMVA12B0CB004711";
constexpr const char* kEngine = "AM6-3344521";
constexpr const char* kNewFrame = "ZDMVA12B0CB009999";
constexpr const char* kNewEngine = "AM6-0000001";

// The first tick reads the block; new numbers typed, then the block written.
void WriteNewNumbers(Rig& rig) {
    // The tick must come before the typing, because reading the block fills the same fields and
    // would overwrite the new numbers.
    rig.form.TimerTimer();
    // Changing the port only now takes the block before from the first ECU, while the write and
    // its read-back go to the second.
    if (rig.writePort)
        rig.form.SetPort(rig.writePort);
    rig.Edit("NTelaioEdit")->setText(kNewFrame);
    rig.Edit("NMotoreEdit")->setText(kNewEngine);
    rig.form.findChild<QPushButton*>("SetFineLineaButton")->click();
}

struct RecordCase {
    const char* what;
    std::vector<std::string> flags;
    // Takes the whole Rig and not just the form, because some cases also set the throttle or
    // double-click a label.
    void (*operate)(Rig&);
    const char* operation;
    // False also when the ECU took the write but the read-back failed, so a failed record can
    // still carry a block after.
    bool ok;
    // The block the ECU gave back, or for a failed read-back the one sent: none when the
    // write itself failed.
    bool hasAfter;
    // Field names with their new texts. The comparison is exact, so a field that changed without
    // being listed fails the case.
    std::map<std::string, std::string> changed;
    // The numbers the record itself is filed under: the new ones once the write was taken, the old
    // ones when it failed.
    const char* frame;
    const char* engine;
    // Flags of a second ECU that takes the write after the first one's block was read.
    std::vector<std::string> writeFlags = {};
};

// The case's name in the test's output, not its bytes.
void PrintTo(const RecordCase& c, std::ostream* out) {
    *out << c.what;
}

class Records : public ::testing::TestWithParam<RecordCase> {};

TEST_P(Records, EachWriteLeavesOneRecordOfTheBlockBeforeAndAfter) {
    const RecordCase& c = GetParam();
    TestStation station;
    station.Start();
    Rig rig(c.flags);
    rig.form.SendRecordsTo(station.sender.get());
    std::unique_ptr<EcuLine> writeLine;
    std::unique_ptr<ComPort> writePort;
    if (!c.writeFlags.empty()) {
        writeLine = std::make_unique<EcuLine>(c.writeFlags);
        writePort = std::make_unique<ComPort>(writeLine->Settings());
        rig.writePort = writePort.get();
    }
    rig.form.show();
    c.operate(rig);

    const auto rows = station.Rows();
    ASSERT_EQ(rows.size(), 1u);
    const ProductionRecord& r = rows[0];
    ExpectStamped(r, "dravina");
    EXPECT_EQ(r.operation, c.operation);
    EXPECT_EQ(r.portDevice, rig.line.Settings().portName);
    EXPECT_EQ(r.frameNumber, c.frame);
    EXPECT_EQ(r.engineNumber, c.engine);
    EXPECT_EQ(r.eolBefore.value("frame_number").toObject().value("text").toString(), kFrame);
    EXPECT_EQ(r.eolBefore.value("throttle_min").toObject().value("raw").toInt(), 26);
    EXPECT_EQ(r.eolAfter.isEmpty(), !c.hasAfter);
    EXPECT_EQ(Changed(r), c.hasAfter ? c.changed : NoFields());
    EXPECT_TRUE(r.programFile.empty());
    EXPECT_TRUE(r.cpu.empty());
    if (c.ok) {
        EXPECT_EQ(r.result, "ok");
        EXPECT_EQ(r.messageNumber, std::nullopt);
        EXPECT_EQ(r.failureText, "");
        EXPECT_TRUE(rig.dialogs.asked.empty());
    } else {
        EXPECT_EQ(r.result, "failed");
        EXPECT_EQ(r.messageNumber, Msg::EcuSilentWindowWillClose);
        EXPECT_EQ(r.failureText, "M111");
        ASSERT_EQ(rig.dialogs.asked.size(), 1u);
        EXPECT_FALSE(rig.form.isVisible());
    }
    EXPECT_TRUE(station.QueueLines().empty());
    // The start, then the end, in the same row.
    ASSERT_EQ(station.outcomes.size(), 2u);
    EXPECT_EQ(station.outcomes[0].kept, ProductionLog::Outcome::Kept::Stored);
    EXPECT_EQ(station.outcomes[1].kept, ProductionLog::Outcome::Kept::Stored);
}

const std::map<std::string, std::string> kNewNumbers{{"frame_number", kNewFrame},
                                                     {"engine_number", kNewEngine}};

INSTANTIATE_TEST_SUITE_P(
    Operations, Records,
    ::testing::Values(RecordCase{"blockWrite",
                                 {},
                                 WriteNewNumbers,
                                 "eol_write",
                                 true,
                                 true,
                                 kNewNumbers,
                                 kNewFrame,
                                 kNewEngine},
                      // The block read is the last thing the ECU answers: the record keeps the
                      // numbers of the block it had, and nothing as the ECU's block after.
                      RecordCase{"blockWriteUnanswered",
                                 {"--mute-after", "1"},
                                 WriteNewNumbers,
                                 "eol_write",
                                 false,
                                 false,
                                 {},
                                 kFrame,
                                 kEngine},
                      // Written, but the block read back has a wrong checksum: the block sent
                      // stands for the one after.
                      RecordCase{"readBackRefused",
                                 {},
                                 WriteNewNumbers,
                                 "eol_write",
                                 false,
                                 true,
                                 kNewNumbers,
                                 kNewFrame,
                                 kNewEngine,
                                 {"--bad-checksum-for", "R"}},
                      RecordCase{"throttleMinimum",
                                 {},
                                 [](Rig& rig) {
                                     // The first tick reads the block, the second brings 40 into
                                     // the label, and the double-click stores it.
                                     rig.SetThrottle(40);
                                     rig.form.TimerTimer();
                                     rig.form.TimerTimer();
                                     DoubleClick(rig.Label("FMinSetLabel"));
                                 },
                                 "throttle_min_write",
                                 true,
                                 true,
                                 {{"throttle_min", "40"}},
                                 kFrame,
                                 kEngine},
                      RecordCase{"throttleMaximum",
                                 {},
                                 [](Rig& rig) {
                                     rig.form.TimerTimer();
                                     rig.form.FormKeyDown(Qt::Key_F1);
                                     rig.form.TimerTimer();
                                     // Set before the last tick, the one that reads the live
                                     // maximum; the tick before it only moves the state on from
                                     // F1.
                                     rig.SetThrottle(215);
                                     rig.form.TimerTimer();
                                     DoubleClick(rig.Label("FMaxSetLabel"));
                                 },
                                 "throttle_max_write",
                                 true,
                                 true,
                                 {{"throttle_max", "215"}},
                                 kFrame,
                                 kEngine},
                      RecordCase{"throttleMinimumRefused",
                                 {"--nak-for", "W"},
                                 [](Rig& rig) {
                                     // The store itself needs no tick, but the record does: this
                                     // read supplies the block before and the frame and engine
                                     // numbers.
                                     rig.form.TimerTimer();
                                     rig.Label("FMinSetLabel")->setText("9");
                                     rig.form.FMinSetLabelDblClick();
                                 },
                                 "throttle_min_write",
                                 false,
                                 false,
                                 {},
                                 kFrame,
                                 kEngine},
                      // The zero at 2080C ends the frame number after its fourth character.
                      RecordCase{"reset",
                                 {},
                                 [](Rig& rig) {
                                     // The frame number starts at byte 8 and the reset clears byte
                                     // 12, its fifth character. The text therefore ends after
                                     // "ZDMV", while the engine number stays as it was.
                                     rig.form.TimerTimer();
                                     rig.form.ResetDefEndLineButtonClick();
                                 },
                                 "eol_reset",
                                 true,
                                 true,
                                 {{"frame_number", "ZDMV"}},
                                 "ZDMV",
                                 kEngine}),
    [](const auto& info) { return std::string(info.param.what); });

// A dialog that is handed no sink.
TEST(FineLineaForm, WithoutARecordSenderAWriteGoesAsBefore) {
    Rig rig;
    WriteNewNumbers(rig);
    EXPECT_EQ(rig.Text("NTelaioEdit"), kNewFrame);
    EXPECT_EQ(rig.form.Block().frameNumber, kNewFrame);
    EXPECT_EQ(rig.line.Ecu().FrameCount('W'), 1);
    EXPECT_EQ(rig.BlockReads(), 2);
    EXPECT_TRUE(rig.dialogs.asked.empty());
}

} // namespace
