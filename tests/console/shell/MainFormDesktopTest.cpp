/*
 * Runs the main window once with each of the two message files and checks what it shows of menus,
 * icons and Qt's own texts. Each test writes the settings first and only then builds the window,
 * so the parameter decides which language it comes up in. The expected menu captions come from the
 * lists the rig loaded from the same files, and MainFormProbe gives the keys and the data window.
 */
#include "console/display/FormPerVisualizzazioneDati.h"
#include "platform/ui/MenuKeys.h"
#include "tests/console/shell/MainFormRig.h"
#include "tests/support/HeadlessWayland.h"

#include <QCoreApplication>
#include <QIcon>
#include <QImage>
#include <QMenuBar>
#include <QSet>
#include <QtTest/QTest>

using namespace console;
using namespace platform;

namespace {

std::string Std(const QString& text) {
    return text.toStdString();
}

class MainFormDesktopTest : public MainFormRig, public ::testing::WithParamInterface<const char*> {
protected:
    // Any parameter but English.dvl gets the Italian list, so a third language needs a branch
    // here. Within this class the name hides the rig's static Texts(file).
    const MessageList& Texts() const {
        return std::string(GetParam()) == "English.dvl" ? english : italiano;
    }
};

TEST_P(MainFormDesktopTest, EveryMenuOfTheBarHasItsOwnAltLetterAndKeepsItsCaption) {
    WriteSettingsFile(device, start / GetParam());
    Open();
    // Without a window manager nothing activates a new window: a user's click would.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    const MessageList& texts = Texts();
    // Captions as the message files give them: no letter is marked.
    EXPECT_EQ(Std(Menu("Apri")->title()), texts[0]);
    EXPECT_EQ(Std(Menu("DataLogger")->title()), texts[2]);
    EXPECT_EQ(Std(Item("Diagnostica")->text()), texts[136]);
    EXPECT_EQ(Std(Item("Linguaggio")->text()), texts[17]);
    if (OnHeadlessWayland())
        GTEST_SKIP() << "no menu pops up from a key without a seat";

    QSet<int> keys;
    for (QAction* action : form->menuBar()->actions()) {
        if (!action->isVisible())
            continue;
        const QKeySequence key = Probe(*form).Keys()->KeyOf(action);
        // Fatal, because key[0] below needs a sequence that is not empty.
        ASSERT_FALSE(key.isEmpty()) << Std(action->text());
        // key() leaves out the modifier, and Qt's code of a letter key is its capital: Key_C is
        // 0x43, 'C'. The caption may hold the letter in either case.
        const QChar letter(key[0].key());
        EXPECT_TRUE(action->text().contains(letter, Qt::CaseInsensitive)) << Std(action->text());
        EXPECT_FALSE(keys.contains(key[0].toCombined())) << Std(action->text());
        keys.insert(key[0].toCombined());
    }

    // Alt and the Console menu's letter open it; the first letter of an item runs it.
    QMenu* console = Menu("ConsoleMenu");
    const QKeySequence key = Probe(*form).Keys()->KeyOf(console->menuAction());
    QTest::keyClick(form.get(), key[0].key(), Qt::AltModifier);
    ASSERT_TRUE(console->isVisible());
    QTest::keyClick(console, Qt::Key_L); // the language item, in either language
    EXPECT_FALSE(console->isVisible());
    EXPECT_EQ(dialogs.Count("open"), 1);
}

TEST_P(MainFormDesktopTest, MainAndDataWindowsShowTheProgramsIcon) {
    WriteSettingsFile(device, start / GetParam());
    Open();
    ASSERT_NE(Probe(*form).FormPerVis(), nullptr);
    const QImage icon = QIcon(":/icons/dravina.svg").pixmap(32, 32).toImage();
    // Without this check three null images would compare equal and the test would pass with no
    // icon at all.
    ASSERT_FALSE(icon.isNull()) << "the SVG icon engine is missing";
    EXPECT_EQ(form->windowIcon().pixmap(32, 32).toImage(), icon);
    EXPECT_EQ(Probe(*form).FormPerVis()->windowIcon().pixmap(32, 32).toImage(), icon);
}

// Qt's own texts (the file dialogs, the standard buttons) speak the messages' language, and go
// back to English with an English file.
TEST_P(MainFormDesktopTest, QtsOwnTextsSpeakTheMessagesLanguage) {
    WriteSettingsFile(device, start / GetParam());
    Open();
    const bool italian = std::string(GetParam()) == "Italiano.dvl";
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"),
              italian ? QString("Cerca in:") : QString("Look in:"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"),
              italian ? QString("Annulla") : QString("Cancel"));
    // The application outlives the window, so a translator left by the first window would still
    // answer here. Only the Italian run sees a change of language; the English one repeats itself.
    form.reset();
    WriteSettingsFile(device, start / "English.dvl");
    Open();
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("Cancel"));
}

INSTANTIATE_TEST_SUITE_P(Languages, MainFormDesktopTest,
                         ::testing::Values("English.dvl", "Italiano.dvl"), [](const auto& info) {
                             const std::string file = info.param;
                             // Test names may not hold a dot: "English.dvl" becomes "English".
                             return file.substr(0, file.find('.'));
                         });

} // namespace
