/*
 * Checks the options dialog, in which a tick box per quantity decides what the viewer shows. A
 * click or a menu entry writes the flag into the packet at once, but the viewer keeps its old
 * layout until the dialog closes. Closing lays the viewer out again in every case, and only the
 * Esci entry also runs the save action. The fixture owns packet and viewer and is declared before
 * the dialog, which works on both by pointer. Modal tests go through RunModal, the others call the
 * dialog directly.
 */
#include "console/display/COpzioni.h"
#include "console/display/MyCheckBox.h"
#include "console/messages/MessageList.h"
#include "platform/ui/Fonts.h"
#include "tests/console/display/ViewerHost.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <string>
#include <vector>

using namespace console;
using namespace platform;

namespace {

// The packet's flags as 0 and 1 in quantity order, the same form that BoxStates gives, so that the
// model and the boxes can be compared with one literal.
std::vector<int> ShownFlags(const PacchettoCons& packet) {
    std::vector<int> flags;
    for (int i = 0; i < packet.QuantityCount(); ++i)
        flags.push_back(packet.IsShown(i));
    return flags;
}

std::vector<int> BoxStates(const TOpzioniForm& dialog) {
    std::vector<int> states;
    for (const TMyCheckBox* box : dialog.Boxes())
        states.push_back(box->isChecked() ? 1 : 0);
    return states;
}

// The main window's side of the dialog: a Console page with its viewer, and the packet.
struct OptionsFixture {
    // The member order matters: the packet must exist before the viewer is built on it, and since
    // members are destroyed in reverse, the host with its viewer goes before the packet.
    explicit OptionsFixture(std::vector<std::string> names, std::vector<int> shown = {})
        : packet(MakePacket(names, shown)), host(696, 480) {
        host.Build(packet.get());
    }
    std::unique_ptr<PacchettoCons> packet;
    ViewerHost host;
};

// Runs the dialog modally; `during` acts on it once the modal run has started.
void RunModal(TOpzioniForm& dialog, std::function<void()> during) {
    // exec() blocks until the dialog closes, so the script has to be queued beforehand; a timer of
    // 0 fires as soon as the modal event loop runs. Capturing by reference works because exec()
    // returns before the captured arguments go away.
    QTimer::singleShot(0, &dialog, [&] {
        during();
        // A dialog still open after the script is a failure, not a hang.
        if (dialog.isVisible()) {
            ADD_FAILURE() << "the dialog did not close";
            // Calls the base class version by name, so the emergency exit ends the modal loop
            // without going through an override in the dialog.
            dialog.QDialog::done(0);
        }
    });
    dialog.exec();
}

TEST(OpzioniForm, IsTheDesignedDialogWithItsMenu) {
    OptionsFixture f(Names(3));
    TOpzioniForm dialog(nullptr, nullptr, f.host.viewer.get(), f.packet.get());
    EXPECT_EQ(dialog.objectName(), "OpzioniForm");
    EXPECT_EQ(dialog.windowTitle(), "Opzioni: Seleziona le grandezze da visualizzare");
    EXPECT_EQ(dialog.size(), QSize(602, 367));
    EXPECT_EQ(dialog.font().pixelSize(), 14);
    auto* menu = dialog.findChild<QMenu*>("ItemOpzioni");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), "Opzioni");
    QStringList entries;
    // Flattens the menu into one list, a separator as "-", so that a single comparison covers
    // names, texts and order.
    for (QAction* a : menu->actions())
        entries << (a->isSeparator() ? "-" : a->objectName() + "=" + a->text());
    EXPECT_EQ(entries, QStringList({"AbilitaTutte=Abilita Tutte",
                                    "DisabilitaTutte=Disabilita Tutte", "-", "Esci1=Esci"}));
    EXPECT_NE(dialog.findChild<QWidget*>("MainMenu1"), nullptr);
}

// A column takes rows as long as 25 times the row number is at most the height less 30. Height 130
// leaves 100, so rows 0 to 4 fit and a column has five; height 40 leaves 10, and row 0 alone
// remains.
TEST(OpzioniFormLayout, ColumnsHoldAsManyRowsOf25AsTheHeightAllows) {
    struct Case {
        int height;
        int perColumn;
    };
    // 367: rows while 25 r <= 337, so r = 0 to 13.
    for (const Case c : {Case{367, 14}, Case{130, 5}, Case{55, 2}, Case{40, 1}}) {
        SCOPED_TRACE(c.height);
        OptionsFixture f(Names(30));
        TOpzioniForm dialog(nullptr, nullptr, f.host.viewer.get(), f.packet.get());
        dialog.show();
        // Resizing after the show makes the dialog lay its boxes out for this height.
        dialog.resize(602, c.height);
        ASSERT_EQ(dialog.height(), c.height);
        const auto& boxes = dialog.Boxes();
        ASSERT_EQ(boxes.size(), 30u);
        const int width = boxes[0]->width();
        EXPECT_EQ(width, QFontInfo(boxes[0]->font()).pointSize() * dialog.TextWidth());
        for (int k = 0; k < 30; ++k) {
            // Boxes fill column by column. With 14 per column, box 29 stands in column 2, row 1,
            // at 25 pixels from the top and two box widths plus 80 from the left.
            const int column = k / c.perColumn;
            const int row = k % c.perColumn;
            EXPECT_EQ(boxes[k]->geometry(), QRect(column * (width + 40), 25 * row, width, 20))
                << "box " << k;
            EXPECT_TRUE(boxes[k]->isVisible());
        }
    }
}

// The width is counted in characters of the name plus underscore and position: "defghij_1" has 9,
// times 10 points gives 90 pixels. With the gap of 40 the second column starts at 130. The
// position counts for the width only and is not part of the text shown.
TEST(OpzioniFormLayout, BoxWidthIsTheFontSizeTimesTheLongestNameWithItsPosition) {
    OptionsFixture f({"abc", "defghij"}); // "abc_0", "defghij_1"
    TOpzioniForm dialog(nullptr, nullptr, f.host.viewer.get(), f.packet.get());
    EXPECT_EQ(dialog.TextWidth(), 9);
    dialog.show();
    dialog.setFont(SansFont(10));
    dialog.resize(602, 50); // one box per column
    const auto& boxes = dialog.Boxes();
    EXPECT_EQ(boxes[0]->geometry(), QRect(0, 0, 90, 20));
    EXPECT_EQ(boxes[1]->geometry(), QRect(130, 0, 90, 20));
    EXPECT_EQ(boxes[0]->text(), "abc");
    EXPECT_EQ(boxes[1]->text(), "defghij");
    EXPECT_EQ(dialog.TextWidth(), 9); // a new layout keeps the width of the first one
}

// The position's digits count too: "Q10_10" has six characters where "Q9_9" has four.
TEST(OpzioniFormLayout, PositionsFromTenUpWidenTheText) {
    OptionsFixture f(Names(11)); // "Q10_10" is the longest
    TOpzioniForm dialog(nullptr, nullptr, f.host.viewer.get(), f.packet.get());
    EXPECT_EQ(dialog.TextWidth(), 6);
}

// Clicking boxes 1 and 2 turns 1,0,1,0 into 1,1,0,0 in the packet while the dialog is still open.
// The viewer goes on showing Q0 and Q2.
TEST(OpzioniFormBoxes, TicksFollowTheFlagsAndAClickChangesItsQuantityAtOnce) {
    OptionsFixture f(Names(4), {1, 0, 1, 0});
    TOpzioniForm dialog(nullptr, nullptr, f.host.viewer.get(), f.packet.get());
    dialog.show();
    EXPECT_EQ(BoxStates(dialog), (std::vector<int>{1, 0, 1, 0}));
    QTest::mouseClick(dialog.Boxes()[1], Qt::LeftButton);
    QTest::mouseClick(dialog.Boxes()[2], Qt::LeftButton);
    EXPECT_EQ(ShownFlags(*f.packet), (std::vector<int>{1, 1, 0, 0}));
    EXPECT_EQ(f.host.viewer->ShownCount(), 2); // the viewer waits for the dialog to close
    EXPECT_EQ(f.host.viewer->Label(1)->text(), "Q2");
}

// The mixed start makes sure that the first action both sets cleared boxes and leaves ticked ones
// alone, where a plain toggle would fail.
TEST(OpzioniFormBoxes, AbilitaAndDisabilitaTutteTickAndClearEveryBox) {
    OptionsFixture f(Names(5), {0, 1, 0, 1, 1});
    TOpzioniForm dialog(nullptr, nullptr, f.host.viewer.get(), f.packet.get());
    dialog.findChild<QAction*>("AbilitaTutte")->trigger();
    EXPECT_EQ(ShownFlags(*f.packet), std::vector<int>(5, 1));
    EXPECT_EQ(BoxStates(dialog), std::vector<int>(5, 1));
    dialog.findChild<QAction*>("DisabilitaTutte")->trigger();
    EXPECT_EQ(ShownFlags(*f.packet), std::vector<int>(5, 0));
    EXPECT_EQ(BoxStates(dialog), std::vector<int>(5, 0));
}

// Qt reads a single ampersand in a box's text as a shortcut mark, so the name must reach the box
// with its ampersand doubled, as "A&&B".
TEST(OpzioniFormBoxes, AnAmpersandInANameIsNoShortcut) {
    OptionsFixture f({"A&B", "C"});
    TOpzioniForm dialog(nullptr, nullptr, f.host.viewer.get(), f.packet.get());
    const QString text = dialog.Boxes()[0]->text();
    EXPECT_TRUE(QKeySequence::mnemonic(text).isEmpty());
    EXPECT_EQ(text.count('&'), 2);
}

TEST(OpzioniFormClose, DisabilitaTutteThenEsciHidesAllClosesAndThenSaves) {
    OptionsFixture f(Names(6), {1, 0, 1, 1, 0, 1});
    TOpzioniForm dialog(nullptr, nullptr, f.host.viewer.get(), f.packet.get());
    int saves = 0;
    std::vector<int> flagsAtSave;
    // Starts as true so that the check below also fails if the save action never runs.
    bool openAtSave = true;
    dialog.SetSaveAction([&] {
        ++saves;
        flagsAtSave = ShownFlags(*f.packet);
        openAtSave = dialog.isVisible();
    });
    RunModal(dialog, [&] {
        dialog.findChild<QAction*>("DisabilitaTutte")->trigger();
        dialog.findChild<QAction*>("Esci1")->trigger();
    });
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(flagsAtSave, std::vector<int>(6, 0));
    EXPECT_FALSE(openAtSave);
    EXPECT_EQ(f.host.viewer->ShownCount(), 0);
}

TEST(OpzioniFormClose, EveryWayOfClosingLaysTheViewerOutAgainOnlyEsciSaves) {
    struct Case {
        const char* how;
        std::function<void(TOpzioniForm&)> close;
        int saves;
    };
    const std::vector<Case> cases = {
        {"close button", [](TOpzioniForm& d) { d.windowHandle()->close(); }, 0},
        {"Escape", [](TOpzioniForm& d) { QTest::keyClick(&d, Qt::Key_Escape); }, 0},
        {"Esci", [](TOpzioniForm& d) { d.findChild<QAction*>("Esci1")->trigger(); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        OptionsFixture f(Names(4), {1, 1, 0, 0});
        TOpzioniForm dialog(nullptr, nullptr, f.host.viewer.get(), f.packet.get());
        int saves = 0;
        dialog.SetSaveAction([&] { ++saves; });
        // Clicking the first and the last box turns 1,1,0,0 into 0,1,0,1, so afterwards the viewer
        // must show Q1 and Q3, whichever way the dialog was closed.
        RunModal(dialog, [&] {
            QTest::mouseClick(dialog.Boxes()[0], Qt::LeftButton);
            QTest::mouseClick(dialog.Boxes()[3], Qt::LeftButton);
            c.close(dialog);
        });
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(ShownFlags(*f.packet), (std::vector<int>{0, 1, 0, 1}));
        EXPECT_EQ(saves, c.saves);
        ASSERT_EQ(f.host.viewer->ShownCount(), 2);
        EXPECT_EQ(f.host.viewer->Label(0)->text(), "Q1");
        EXPECT_EQ(f.host.viewer->Label(1)->text(), "Q3");
    }
}

TEST(OpzioniFormTexts, ShowTakesCaptionAndMenuFromMessages128To132) {
    MessageList messages;
    // Messages count from 0, so 128 fillers put the five texts that follow at 128 to 132.
    for (int i = 0; i < 128; ++i)
        messages.Add("m" + std::to_string(i));
    for (const char* t :
         {"Options: choose <i>what</i> to show", "&Options", "Enable &All", "Disable All", "Exit"})
        messages.Add(t);
    OptionsFixture f(Names(2));
    TOpzioniForm dialog(nullptr, &messages, f.host.viewer.get(), f.packet.get());
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Options: choose <i>what</i> to show");
    // Menu texts must carry no shortcut, hence the check on the raw text; afterwards doubled
    // ampersands are folded back to compare with the message. The caption is compared directly, as
    // a window title has no shortcuts.
    auto shownAs = [](QString text) {
        EXPECT_TRUE(QKeySequence::mnemonic(text).isEmpty()) << text.toStdString();
        return text.replace("&&", "&").toStdString();
    };
    EXPECT_EQ(shownAs(dialog.findChild<QMenu*>("ItemOpzioni")->title()), "&Options");
    EXPECT_EQ(shownAs(dialog.findChild<QAction*>("AbilitaTutte")->text()), "Enable &All");
    EXPECT_EQ(shownAs(dialog.findChild<QAction*>("DisabilitaTutte")->text()), "Disable All");
    EXPECT_EQ(shownAs(dialog.findChild<QAction*>("Esci1")->text()), "Exit");
}

TEST(OpzioniFormTexts, WithoutMessagesTheDesignedTextsStayAndAShortListIsAnError) {
    OptionsFixture f(Names(2));
    {
        TOpzioniForm dialog(nullptr, nullptr, f.host.viewer.get(), f.packet.get());
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), "Opzioni: Seleziona le grandezze da visualizzare");
        EXPECT_EQ(dialog.findChild<QAction*>("Esci1")->text(), "Esci");
    }
    MessageList shortList;
    // 130 entries end at position 129, so the caption and the menu title are found and the third
    // text is the one missing.
    for (int i = 0; i < 130; ++i)
        shortList.Add("m");
    TOpzioniForm dialog(nullptr, &shortList, f.host.viewer.get(), f.packet.get());
    // FormShow is called directly and not through show(), since Qt does not support exceptions
    // passing through its event delivery.
    EXPECT_THROW(dialog.FormShow(), EMessageList);
}

} // namespace
