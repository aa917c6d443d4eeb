#include "console/link/ComPort.h"
#include "console/workshop/CDiagnosiForm.h"
#include "console/workshop/TroubleCodes.h"
#include "tests/console/workshop/EcuLine.h"
#include "tests/console/workshop/Messages.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/ShorterTimeouts.h"
#include "tests/support/TestStation.h"

#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <ostream>
#include <set>

using namespace console;
using namespace platform;

namespace {

// The order matters twice: it is the order of the tabs, and the page value of a trouble code is
// used directly as an index into this array.
const char* const kGrids[] = {"SensoriStringGrid", "AttuatoriStringGrid", "IniezioneStringGrid",
                              "AccensioneStringGrid"};

// A missing grid or cell gives an empty string, so a wrong layout shows up as a failed text
// comparison. An empty result therefore means either a blank cell or none at all.
QString Cell(const TDiagnosiForm& form, const char* grid, int row, int column) {
    const auto* table = form.findChild<QTableWidget*>(grid);
    const auto* item = table ? table->item(row, column) : nullptr;
    return item ? item->text() : QString();
}

// Code -> the state column of its row, over all four pages.
std::map<std::string, std::string> States(const TDiagnosiForm& form) {
    std::map<std::string, std::string> states;
    for (const char* grid : kGrids) {
        const auto* table = form.findChild<QTableWidget*>(grid);
        // Row 0 holds the column headings, so the codes start at row 1.
        for (int row = 1; row < table->rowCount(); ++row)
            states[Cell(form, grid, row, 0).toStdString()] = Cell(form, grid, row, 1).toStdString();
    }
    return states;
}

TEST(DiagnosiForm, PagesRowsCaptionsAndCodesComeFromTheTableAndTheMessages) {
    const MessageList messages = NumberedMessages();
    TDiagnosiForm form(nullptr, messages);
    EXPECT_EQ(form.windowTitle(), "M138");
    EXPECT_EQ(form.findChild<QPushButton*>("LeggiDiagnosiButton")->text(), "M139");
    EXPECT_EQ(form.findChild<QPushButton*>("CancellaDiagnosiButton")->text(), "M140");
    auto* pages = form.findChild<QTabWidget*>("DiagnosiPageControl");
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(pages->count(), 4);
    EXPECT_EQ(pages->currentIndex(), 0);
    // These counts include the heading row: 10 + 7 + 4 + 4 is 25, less four headings leaves the 21
    // codes checked at the end.
    const int rows[] = {10, 7, 4, 4};
    const char* const sheets[] = {"SensoriSheet", "AttuatoriSheet", "IniezioneSheet",
                                  "AccensioneSheet"};
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(pages->widget(p)->objectName(), sheets[p]);
        EXPECT_EQ(pages->tabText(p), QString("M%1").arg(141 + p));
        // Searching below the page widget, not the whole form, also proves that the grid sits on
        // its own tab.
        const auto* grid = pages->widget(p)->findChild<QTableWidget*>(kGrids[p]);
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->rowCount(), rows[p]);
        EXPECT_EQ(grid->columnCount(), 3);
        EXPECT_EQ(grid->columnWidth(2), 409);
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(Cell(form, kGrids[p], 0, column), QString("M%1").arg(145 + column));
    }
    std::set<std::string> codes;
    for (const auto& code : TroubleCodeTable()) {
        const char* grid = kGrids[static_cast<int>(code.page)];
        EXPECT_EQ(Cell(form, grid, code.row, 0), code.code);
        EXPECT_EQ(Cell(form, grid, code.row, 2), QString("M%1").arg(code.description));
        // Before a read the state stays blank, neither OK nor ERROR, so the operator can tell "not
        // read yet" from "no fault".
        EXPECT_TRUE(Cell(form, grid, code.row, 1).isEmpty());
        codes.insert(code.code);
    }
    // The set drops duplicates, so 21 here means 21 different codes. The tests that key rows by
    // code through States() rely on that.
    EXPECT_EQ(codes.size(), 21u);
}

struct FlagCase {
    const char* what;
    // The 16 flag bytes as hex digits.
    const char* flags;
    // Codes whose rows must show ERROR; a code left out must show OK, so an empty set expects OK
    // in all rows.
    std::set<std::string> errors;
};

class FlagRows : public ::testing::TestWithParam<FlagCase> {};

TEST_P(FlagRows, SetBitsShowErrorEveryOtherRowShowsOk) {
    EcuLine line({"--poke", std::string("00020008=") + GetParam().flags});
    ComPort port(line.Settings());
    const MessageList messages = NumberedMessages();
    ScriptedDialogs dialogs;
    TDiagnosiForm form(nullptr, messages);
    form.SetPort(&port);
    // Goes through the button, so the connection from its click to the read is tested as well. A
    // read that succeeds must raise no box.
    form.findChild<QPushButton*>("LeggiDiagnosiButton")->click();
    EXPECT_TRUE(dialogs.asked.empty());
    const auto states = States(form);
    // Without this count the loop below would pass on an empty or partly filled map.
    ASSERT_EQ(states.size(), 21u);
    for (const auto& [code, state] : states)
        EXPECT_EQ(state, GetParam().errors.count(code) ? "ERROR" : "OK") << code;
}

// Flag bits are numbered from the lowest bit of byte 0, so bit n is bit n % 8 of byte n / 8. Bit
// 56 is thus bit 0 of byte 7, written 01 as the eighth pair of digits. In byte5, 3B is binary
// 00111011: bits 0, 1, 3, 4 and 5 are set, which gives the five codes listed.
INSTANTIATE_TEST_SUITE_P(
    Flags, FlagRows,
    ::testing::Values(FlagCase{"none", "00000000000000000000000000000000", {}},
                      // Bit 1 of byte 0 belongs to no row.
                      FlagCase{"byte0",
                               "3D000000000000000000000000000000",
                               {"P0105", "P0118", "P0119", "P0122", "P0123"}},
                      FlagCase{"bit1Only", "02000000000000000000000000000000", {}},
                      FlagCase{"byte6",
                               "000000000000F8000000000000000000",
                               {"P1501", "P1502", "P1552", "P1553", "P1601"}},
                      FlagCase{"bit56", "00000000000000010000000000000000", {"P1602"}},
                      FlagCase{"bytes3to5",
                               "0000000C1C0000000000000000000000",
                               {"P0562", "P0563", "P1201", "P1202", "P1203"}},
                      FlagCase{"byte5",
                               "00000000003B00000000000000000000",
                               {"P1231", "P1232", "P1351", "P1352", "P1353"}},
                      // Bytes 8-15 have no rows.
                      FlagCase{"highBytes", "0000000000000000FFFFFFFFFFFFFFFF", {}}),
    [](const auto& info) { return std::string(info.param.what); });

struct CountCase {
    const char* what;
    // The 16 flag bytes as hex digits.
    const char* flags;
    // Expected counts in tab order: sensors, actuators, injection, ignition.
    std::array<int, 4> perPage;
    // The whole text of the label, including the order in which the codes are named.
    const char* line;
};

class ActiveCodes : public ::testing::TestWithParam<CountCase> {};

// A code on a page that is not shown is counted on its tab and named above the pages.
TEST_P(ActiveCodes, TheLineAboveThePagesAndEachTabCountTheCodesOfTheRead) {
    EcuLine line({"--poke", std::string("00020008=") + GetParam().flags});
    ComPort port(line.Settings());
    const MessageList messages = NumberedMessages();
    ScriptedDialogs dialogs;
    TDiagnosiForm form(nullptr, messages);
    form.SetPort(&port);
    auto* pages = form.findChild<QTabWidget*>("DiagnosiPageControl");
    auto* summary = form.findChild<QLabel*>("ActiveCodesLabel");
    ASSERT_NE(summary, nullptr);
    // Empty until something has been read; a read that finds nothing writes "No active codes"
    // instead, so the two situations stay distinct.
    EXPECT_TRUE(summary->text().isEmpty());
    // A QLabel's default format guesses whether its text is rich text; plain text shows the
    // characters as they are.
    EXPECT_EQ(summary->textFormat(), Qt::PlainText);
    form.LeggiDiagnosiButtonClick();
    EXPECT_EQ(summary->text(), GetParam().line);
    for (int p = 0; p < 4; ++p)
        EXPECT_EQ(
            pages->tabText(p),
            QString("M%1 (%2)").arg(141 + p).arg(GetParam().perPage[static_cast<std::size_t>(p)]));
    // The sensors page stays in front; the tabs tell of the others.
    EXPECT_EQ(pages->currentIndex(), 0);
}

// Codes are named page by page in tab order, not by number: in everyPage P0118 comes before P0105,
// and P1601 before P1201. The bytes of that case set 5 + 2 + 3 + 5 + 5 + 1 = 21 bits, which the
// pages share as 9 + 6 + 3 + 3. A flag byte need not belong to one page: F8 in byte 6 covers both
// sensor and actuator codes.
INSTANTIATE_TEST_SUITE_P(
    Pages, ActiveCodes,
    ::testing::Values(
        CountCase{"none", "00000000000000000000000000000000", {0, 0, 0, 0}, "No active codes"},
        CountCase{"sensorsOnly",
                  "0C000000000000000000000000000000",
                  {2, 0, 0, 0},
                  "Active codes (2): P0118, P0119"},
        // Bit 56: P1602, the last row of the actuators page.
        CountCase{"actuatorsOnly",
                  "00000000000000010000000000000000",
                  {0, 1, 0, 0},
                  "Active codes (1): P1602"},
        CountCase{"injectionOnly",
                  "00000000100000000000000000000000",
                  {0, 0, 1, 0},
                  "Active codes (1): P1203"},
        CountCase{"ignitionOnly",
                  "00000000003800000000000000000000",
                  {0, 0, 0, 3},
                  "Active codes (3): P1351, P1352, P1353"},
        CountCase{"everyPage",
                  "3D00000C1C3BF8010000000000000000",
                  {9, 6, 3, 3},
                  "Active codes (21): P0118, P0119, P0105, P0122, P0123, P1501, P1502, P0562, "
                  "P0563, P1231, P1232, P1552, P1553, P1601, P1602, P1201, P1202, P1203, P1351, "
                  "P1352, P1353"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(DiagnosiForm, ClearAsksFirstThenReadsTheCodesAgainAndShowsWhatTheEcuHolds) {
    // The second address is byte 5 of the flags (0x0D - 0x08), whose bit 0 is P1231. One code on
    // the sensors page and one on the actuators page let the test see both refreshed.
    EcuLine line({"--poke", "00020008=3D", "--poke", "0002000D=01"});
    ComPort port(line.Settings());
    const MessageList messages = NumberedMessages();
    ScriptedDialogs dialogs;
    TDiagnosiForm form(nullptr, messages);
    form.SetPort(&port);
    form.LeggiDiagnosiButtonClick();
    EXPECT_EQ(States(form)["P0105"], "ERROR");
    EXPECT_EQ(States(form)["P1231"], "ERROR");

    // No, the default, leaves the ECU alone.
    form.findChild<QPushButton*>("CancellaDiagnosiButton")->click();
    // Stops the test here if no question came up, since the next lines index into the list.
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].text, "Clear the trouble codes stored in the ECU?");
    EXPECT_EQ(dialogs.asked[0].caption, "M138");
    EXPECT_EQ(dialogs.asked[0].buttons, Dialogs::Buttons::YesNo);
    EXPECT_EQ(dialogs.asked[0].preferred, Dialogs::Answer::No);
    EXPECT_EQ(line.Ecu().FrameCount('W'), 0);
    EXPECT_EQ(States(form)["P0105"], "ERROR");

    dialogs.answers.push_back(Dialogs::Answer::Yes);
    // Taken before the confirmed clear, so that the check further down counts only the read that
    // the clear itself sets off.
    const int readsBefore = line.Ecu().FrameCount('R');
    form.findChild<QPushButton*>("CancellaDiagnosiButton")->click();
    EXPECT_EQ(dialogs.asked.size(), 2u);
    // Looks at the ECU's memory directly, so the clear is proved without relying on what the
    // dialog displays.
    EXPECT_EQ(line.Ecu().ReadMemory(0x00020008, 16), std::vector<std::uint8_t>(16, 0));
    // The described read follows the described clear, byte for byte.
    const auto frames = line.Frames();
    // Guards the unsigned subtraction below, which would wrap round with fewer than two frames.
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames[frames.size() - 2], Checked(":W000200000100"));
    EXPECT_EQ(frames.back(), Checked(":R0002000018"));
    EXPECT_EQ(line.Ecu().FrameCount('R'), readsBefore + 1);
    for (const auto& [code, state] : States(form))
        EXPECT_EQ(state, "OK") << code;
    EXPECT_EQ(form.findChild<QLabel*>("ActiveCodesLabel")->text(), "No active codes");
    // This tab counted P1231 before, so a zero shows that the captions are recounted after a clear
    // and not only after a read pressed by the operator.
    EXPECT_EQ(form.findChild<QTabWidget*>("DiagnosiPageControl")->tabText(1), "M142 (0)");
}

struct GiveUpCase {
    const char* what;
    std::vector<std::string> flags;
    // True runs a read, false a confirmed clear; it also decides which frame letter is counted and
    // how many boxes are expected.
    bool read;
};

class GiveUp : public ::testing::TestWithParam<GiveUpCase> {
protected:
    // Five failed tries, each waiting out the link's time-outs.
    ShorterTimeouts shorter;
};

TEST_P(GiveUp, FiveFailedTriesWarnAndCloseTheDialogShowingNothing) {
    EcuLine line(GetParam().flags);
    ComPort port(line.Settings());
    const MessageList messages = NumberedMessages();
    ScriptedDialogs dialogs;
    TDiagnosiForm form(nullptr, messages);
    form.SetPort(&port);
    // The form has to be visible first, or the later check that it is hidden would pass without
    // anything having closed it.
    form.show();
    if (GetParam().read) {
        form.LeggiDiagnosiButtonClick();
    } else {
        dialogs.answers.push_back(Dialogs::Answer::Yes);
        form.CancellaDiagnosiButtonClick();
    }
    // A clear's question comes before the warning.
    ASSERT_EQ(dialogs.asked.size(), GetParam().read ? 1u : 2u);
    EXPECT_EQ(dialogs.asked.back().text, "M111");
    EXPECT_EQ(dialogs.asked.back().caption, "M110");
    EXPECT_EQ(dialogs.asked.back().icon, Dialogs::Icon::Warning);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(line.Ecu().FrameCount(GetParam().read ? 'R' : 'W'), 5);
    // Rows must stay blank after a failure: an OK here would report a healthy engine on the
    // strength of a read that never succeeded.
    for (const auto& [code, state] : States(form))
        EXPECT_EQ(state, "") << code;
}

INSTANTIATE_TEST_SUITE_P(
    Commands, GiveUp,
    ::testing::Values(GiveUpCase{"readBadChecksum", {"--bad-checksum-for", "R"}, true},
                      GiveUpCase{"readShortReply", {"--drop-every", "9"}, true},
                      GiveUpCase{"clearRefused", {"--nak-for", "W"}, false}),
    [](const auto& info) { return std::string(info.param.what); });

struct ClearCase {
    const char* what;
    std::vector<std::string> flags;
    // Whether the clear itself succeeded. A read that fails afterwards does not change this, which
    // is why a case can be both ok and warned.
    bool ok;
    // The end-of-line block was read before the clear: the record names the ECU.
    bool numbered;
    // The warning of a command that failed its tries, which closes the dialog.
    bool warned;
};

// The case's name in the test's output, not its bytes.
void PrintTo(const ClearCase& c, std::ostream* out) {
    *out << c.what;
}

class ClearRecords : public ::testing::TestWithParam<ClearCase> {};

// The dialog, shown, on its own stand-in ECU.
struct ClearRig {
    explicit ClearRig(const std::vector<std::string>& flags)
        : line(flags), port(line.Settings()), form(nullptr, messages) {
        form.SetPort(&port);
        // The port name is handed over separately from the port; the record is expected to carry
        // it as its portDevice.
        form.SetPortDevice(line.Settings().portName);
        form.show();
    }
    // Members are initialised in this order, whatever the initialiser list says: the port needs
    // the line's settings, and the form needs the port's neighbours above it, messages included.
    // Destruction runs backwards, so the form goes first.
    EcuLine line;
    ComPort port;
    const MessageList messages = NumberedMessages();
    ScriptedDialogs dialogs;
    TDiagnosiForm form;
};

TEST_P(ClearRecords, AClearLeavesOneRecordOfHowItEndedNamingTheEcu) {
    const ClearCase& c = GetParam();
    // Declared before the rig so that the sender, passed to the form as a raw pointer, is
    // destroyed after the form.
    TestStation station;
    station.Start();
    ClearRig rig(c.flags);
    rig.form.SendRecordsTo(station.sender.get());
    rig.dialogs.answers.push_back(Dialogs::Answer::Yes);
    rig.form.findChild<QPushButton*>("CancellaDiagnosiButton")->click();

    const auto rows = station.Rows();
    ASSERT_EQ(rows.size(), 1u);
    const ProductionRecord& r = rows[0];
    ExpectStamped(r, "dravina");
    EXPECT_EQ(r.operation, "trouble_codes_clear");
    EXPECT_EQ(r.portDevice, rig.line.Settings().portName);
    // Judges the clear alone: in blockUnread the dialog warns and closes because of the later
    // read, yet the record still says "ok" and has no message number or failure text.
    EXPECT_EQ(r.result, c.ok ? "ok" : "failed");
    EXPECT_EQ(r.messageNumber,
              c.ok ? std::nullopt : std::optional<int>(Msg::EcuSilentWindowWillClose));
    EXPECT_EQ(r.failureText, c.ok ? "" : "M111");
    // The block is read for the numbers only: no fields before or after.
    EXPECT_TRUE(r.eolBefore.isEmpty());
    EXPECT_TRUE(r.eolAfter.isEmpty());
    // The stand-in's own numbers, as its end-of-line block holds them.
    EXPECT_EQ(r.frameNumber, c.numbered ? "ZDMVA12B0CB004711" : "");
    EXPECT_EQ(r.engineNumber, c.numbered ? "AM6-3344521" : "");
    // Nothing was read here before the clear; a clear done keeps what the read after it found,
    // when that read came back.
    EXPECT_FALSE(r.troubleCodes.contains("read"));
    EXPECT_EQ(r.troubleCodes.contains("after_clear"), GetParam().ok && !GetParam().warned);
    // The question, and the warning of a command that failed.
    EXPECT_EQ(rig.dialogs.asked.size(), c.warned ? 2u : 1u);
    EXPECT_EQ(rig.form.isVisible(), !c.warned);
    // A block that could not be read does not hold the clear back.
    EXPECT_EQ(rig.line.Ecu().FrameCount('W'), c.ok ? 1 : 5);
}

// In blockUnread the spoiled R replies hit both the block read before the clear and the code read
// after it, while the W goes through. Only the second failure warns, so the boxes are the question
// and one warning. In refused the block read works, so the failed record still names the ECU.
INSTANTIATE_TEST_SUITE_P(
    Ends, ClearRecords,
    ::testing::Values(ClearCase{"cleared", {"--poke", "00020008=3D"}, true, true, false},
                      ClearCase{"refused", {"--nak-for", "W"}, false, true, true},
                      // The read after the clear fails its tries as well.
                      ClearCase{"blockUnread", {"--bad-checksum-for", "R"}, true, false, true}),
    [](const auto& info) { return std::string(info.param.what); });

// With a record to keep, the end-of-line block is read just before the clear; the described
// clear and the described read follow it unchanged.
TEST(DiagnosiForm, AKeptClearReadsTheEndOfLineBlockFirst) {
    TestStation station;
    station.Start();
    ClearRig rig({"--poke", "00020008=3D"});
    rig.form.SendRecordsTo(station.sender.get());
    // Frames are compared from this point on, so traffic from before the clear does not shift the
    // positions checked below.
    const std::size_t before = rig.line.Frames().size();
    rig.dialogs.answers.push_back(Dialogs::Answer::Yes);
    rig.form.CancellaDiagnosiButtonClick();
    const auto frames = rig.line.Frames();
    // Exactly three frames: the block read, the clear and the read of the codes. An extra retry or
    // a second block read would fail here.
    ASSERT_EQ(frames.size(), before + 3);
    EXPECT_EQ(frames[before], Checked(":R000208003C"));
    EXPECT_EQ(frames[before + 1], Checked(":W000200000100"));
    EXPECT_EQ(frames[before + 2], Checked(":R0002000018"));
}

TEST(DiagnosiForm, AClearKeepsTheCodesTheDialogLastRead) {
    TestStation station;
    station.Start();
    ClearRig rig({"--poke", "00020008=3D"});
    rig.form.SendRecordsTo(station.sender.get());
    // This read supplies the record's "read" list; the read that follows the clear goes into
    // "after_clear" and must not replace it.
    rig.form.LeggiDiagnosiButtonClick();
    rig.dialogs.answers.push_back(Dialogs::Answer::Yes);
    rig.form.CancellaDiagnosiButtonClick();
    const auto rows = station.Rows();
    ASSERT_EQ(rows.size(), 1u);
    // 0x3D: flag bits 0, 2, 3, 4 and 5, beside the stand-in's own P1501 and P1231, in the
    // dialog's order.
    EXPECT_EQ(
        QJsonDocument(rows[0].troubleCodes).toJson(QJsonDocument::Compact).toStdString(),
        R"({"after_clear":[],"read":["P0118","P0119","P0105","P0122","P0123","P1501","P1231"]})");
}

// A dialog that is handed no sink.
TEST(DiagnosiForm, WithoutARecordSenderAClearGoesAsBefore) {
    ClearRig rig({"--poke", "00020008=3D"});
    rig.dialogs.answers.push_back(Dialogs::Answer::Yes);
    rig.form.CancellaDiagnosiButtonClick();
    EXPECT_EQ(rig.line.Ecu().ReadMemory(0x00020008, 16), std::vector<std::uint8_t>(16, 0));
    EXPECT_EQ(rig.dialogs.asked.size(), 1u);
    EXPECT_TRUE(rig.form.isVisible());
}

// Declined, a clear neither writes nor leaves a record.
TEST(DiagnosiForm, AClearAnsweredNoLeavesNoRecord) {
    TestStation station;
    station.Start();
    ClearRig rig({"--poke", "00020008=3D"});
    rig.form.SendRecordsTo(station.sender.get());
    rig.dialogs.answers.push_back(Dialogs::Answer::No);
    rig.form.CancellaDiagnosiButtonClick();
    EXPECT_EQ(rig.line.Ecu().FrameCount('W'), 0);
    // The poked byte must still be there. Together with the zero W count this shows that nothing
    // was sent and nothing changed.
    EXPECT_EQ(rig.line.Ecu().ReadMemory(0x00020008, 1), std::vector<std::uint8_t>{0x3D});
    EXPECT_TRUE(station.Rows().empty());
}

} // namespace
