/*
 * Exercises the platform's window layer against real Qt objects: work handed between threads,
 * cursors, dialogs, menu letters and key filtering, plus the date patterns and captions derived
 * for Qt. The tests built on the fixture share one application object and run in the thread that
 * made it, which they treat as the window thread. Nothing spins an event loop in the background,
 * so a test processes events itself, or queues its reaction on a timer before it opens a modal
 * box. State that outlives a test, such as the override cursor or the global format settings, has
 * to be back as it was when the test ends.
 */
#include "platform/Convert.h"
#include "platform/FormatSettings.h"
#include "platform/ui/Application.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/KeyPreview.h"
#include "platform/ui/MenuKeys.h"
#include "platform/ui/Mnemonic.h"
#include "platform/ui/QtDialogs.h"
#include "platform/ui/QtUiBridge.h"
#include "tests/support/HeadlessWayland.h"
#include "tests/support/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QtTest/QTest>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

using namespace platform;

namespace {

// Made once by the fixture and kept until the process ends; Qt allows one application object at a
// time.
Application* app = nullptr;

class Ui : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Static because Qt's application classes need argc and argv to stay valid for as long as
        // the object lives, and the object outlives this call.
        static int argc = 1;
        static char name[] = "test_platform_ui";
        static char* argv[] = {name, nullptr};
        // The suite's set-up runs again when gtest repeats the tests; the object from the first
        // round is then kept.
        if (!app)
            app = new Application(argc, argv);
    }
};

TEST_F(Ui, BridgeRunsWorkInTheWindowThreadAndPassesErrorsBack) {
    QtUiBridge bridge;
    std::thread::id ranOn;
    bridge.Call([&] { ranOn = std::this_thread::get_id(); }); // from the window thread: at once
    EXPECT_EQ(ranOn, std::this_thread::get_id());

    const std::thread::id windowThread = std::this_thread::get_id();
    // Atomic because the worker sets it while the window thread polls it; ranOn and caught are
    // plain and read only after the join.
    std::atomic<bool> done = false;
    std::string caught;
    std::thread worker([&] {
        bridge.Call([&] { ranOn = std::this_thread::get_id(); });
        try {
            bridge.Call([] { throw std::runtime_error("from the window thread"); });
        } catch (const std::runtime_error& e) {
            caught = e.what();
        }
        done = true;
    });
    // The window thread has to keep processing events here. Joining at once would block the thread
    // that the worker's Call is waiting for, and neither would go on.
    while (!done)
        ProcessMessages();
    worker.join();
    EXPECT_EQ(ranOn, windowThread);
    EXPECT_EQ(caught, "from the window thread");
}

// A wait in the window thread that serves the worker's calls and posts, and ends with the one
// that makes it hold, whichever thread sent it.
TEST_F(Ui, BridgeServesTheWindowThreadUntilAPostedPieceEndsTheWait) {
    QtUiBridge bridge;
    const std::thread::id windowThread = std::this_thread::get_id();
    std::vector<std::string> ran;
    std::vector<std::thread::id> where;
    // A plain bool is enough as long as the piece that sets it and the condition that reads it
    // both run in the window thread, unlike the atomic flag of the test above.
    bool finished = false;
    std::thread worker([&] {
        bridge.Call([&] {
            ran.push_back("call");
            where.push_back(std::this_thread::get_id());
        });
        bridge.Post([&] {
            ran.push_back("post");
            where.push_back(std::this_thread::get_id());
        });
        // Posted last, so the wait can end only after "call" and "post" are recorded if pieces run
        // in the order sent. The lambdas may run after the worker's own function has returned;
        // what they capture are locals of the test, which outlive the wait.
        bridge.Post([&] { finished = true; });
    });
    bridge.ServeUntil([&] { return finished; });
    worker.join();
    EXPECT_EQ(ran, (std::vector<std::string>{"call", "post"}));
    EXPECT_EQ(where, (std::vector<std::thread::id>{windowThread, windowThread}));

    // A post from the window thread itself runs only once the thread serves again.
    bool later = false;
    bridge.Post([&] { later = true; });
    // Post defers even in the window thread, where Call runs its work at once.
    EXPECT_FALSE(later);
    bridge.ServeUntil([&] { return later; });
    EXPECT_TRUE(later);
}

TEST_F(Ui, BusyCursorNestsAndRestores) {
    // Qt keeps override cursors on a stack shared by the whole application, so one left over from
    // an earlier test would spoil the checks below.
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    {
        BusyCursor outer;
        {
            BusyCursor inner;
            ASSERT_NE(QApplication::overrideCursor(), nullptr);
            EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        // The end of the inner one takes away only its own cursor; the outer one's still holds.
        EXPECT_NE(QApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(Ui, ExceptionsLeavingAHandlerGoToTheErrorBox) {
    ScriptedDialogs dialogs;
    QPushButton button;
    QObject::connect(&button, &QPushButton::clicked,
                     [] { throw std::runtime_error("Key Not Found: PORTA"); });
    // Queued, so the click arrives as an event through the application, as a user's would.
    QMetaObject::invokeMethod(&button, &QPushButton::click, Qt::QueuedConnection);
    ProcessMessages();
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].text, "Key Not Found: PORTA");
    EXPECT_EQ(dialogs.asked[0].icon, Dialogs::Icon::Error);
}

TEST_F(Ui, MessageBoxShowsMarkupAsPlainText) {
    QtDialogs qt;
    QString shownText;
    Qt::TextFormat format = Qt::AutoText;
    // Queued before Message, which does not return until the box is answered; the timer fires
    // inside the box's own event loop.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        shownText = box->text();
        format = box->textFormat();
        box->button(QMessageBox::Yes)->click();
    });
    const auto answer =
        qt.Message("<b>bold?</b>", "Caption", Dialogs::Icon::Question, Dialogs::Buttons::YesNo);
    EXPECT_EQ(answer, Dialogs::Answer::Yes);
    EXPECT_EQ(shownText, "<b>bold?</b>");
    EXPECT_EQ(format, Qt::PlainText);
}

TEST_F(Ui, ReturnPressesThePreferredButton) {
    QtDialogs qt;
    // Both answers are tried, so a box that always made the same button the default would fail one
    // of the two rounds.
    for (const auto preferred : {Dialogs::Answer::No, Dialogs::Answer::Yes}) {
        QTimer::singleShot(0, [] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            // Sent to the box rather than to a button, so it is the dialog's own handling of
            // Return that clicks its default button.
            QApplication::sendEvent(box, &press);
        });
        EXPECT_EQ(qt.Message("Exit?", "Caption", Dialogs::Icon::Warning, Dialogs::Buttons::YesNo,
                             preferred),
                  preferred);
    }
}

// A bar whose captions mark no letter: "File" and "Format" share their first letter.
struct MenuWindow {
    MenuWindow() {
        file = window.menuBar()->addMenu("File");
        save = file->addAction("Save");
        send = file->addAction("Send");
        quit = file->addAction("Quit");
        format = window.menuBar()->addMenu("Format");
        keys = new MenuKeys(&window, window.menuBar());
        window.show();
        window.activateWindow();
        active = QTest::qWaitForWindowActive(&window);
    }
    // Whether the window became active within QTest's time limit; a test checks it before sending
    // keys.
    bool active;
    QMainWindow window;
    QMenu* file;
    QMenu* format;
    QAction *save, *send, *quit;
    MenuKeys* keys;
};

// The bar of `captions`, drawn, in a window of a fixed size; with `keys` it finds its letters.
QImage BarPicture(const QStringList& captions, bool keys) {
    QMainWindow window;
    for (const QString& caption : captions)
        window.menuBar()->addMenu(caption);
    // Without MenuKeys Qt underlines the letters marked with '&' in the captions, which gives the
    // picture to compare with.
    if (keys)
        new MenuKeys(&window, window.menuBar());
    window.resize(400, 200);
    window.show();
    QApplication::processEvents();
    return window.menuBar()->grab().toImage();
}

TEST_F(Ui, TheLetterAltTakesIsUnderlinedWhileTheCaptionStaysAsItReads) {
    // File takes F, Format its o, R&D (a shown '&') its R.
    const QImage found = BarPicture({"File", "Format", "R&&D"}, true);
    EXPECT_EQ(found, BarPicture({"&File", "F&ormat", "&R&&D"}, false));
    // Guards the comparison above: if the style drew no underlines at all, all three pictures
    // would be equal and the first check would prove nothing.
    EXPECT_NE(found, BarPicture({"File", "Format", "R&&D"}, false));
}

TEST_F(Ui, AltAndALetterOpenAMenuWhoseCaptionStaysAsItReads) {
    MenuWindow w;
    ASSERT_TRUE(w.active);
    EXPECT_EQ(w.keys->KeyOf(w.file->menuAction()), QKeySequence(Qt::ALT | Qt::Key_F));
    EXPECT_EQ(w.keys->KeyOf(w.format->menuAction()), QKeySequence(Qt::ALT | Qt::Key_O));
    EXPECT_EQ(w.file->title(), "File");
    EXPECT_EQ(w.save->text(), "Save");
    // The letters and captions are already checked by now; only the part that needs popups is
    // skipped.
    if (OnHeadlessWayland())
        GTEST_SKIP() << "no menu pops up from a key without a seat";

    QTest::keyClick(&w.window, Qt::Key_O, Qt::AltModifier);
    EXPECT_TRUE(w.format->isVisible());
    w.format->hide();

    QTest::keyClick(&w.window, Qt::Key_F, Qt::AltModifier);
    ASSERT_TRUE(w.file->isVisible());
    // Two items begin with S: each press highlights the next; the one Q item runs.
    QTest::keyClick(w.file, Qt::Key_S);
    EXPECT_EQ(w.file->activeAction(), w.save);
    QTest::keyClick(w.file, Qt::Key_S);
    EXPECT_EQ(w.file->activeAction(), w.send);
    // After Send the search wraps round to Save.
    QTest::keyClick(w.file, Qt::Key_S);
    EXPECT_EQ(w.file->activeAction(), w.save);
    int quits = 0;
    QObject::connect(w.quit, &QAction::triggered, [&] { ++quits; });
    QTest::keyClick(w.file, Qt::Key_Q);
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(w.file->isVisible());

    // New captions, new letters; a disabled item is passed over.
    w.file->setTitle("Open");
    w.keys->Update();
    // Letters are given out afresh in the bar's order: "Open" comes first and takes O, so Format
    // gets its F back and the two have swapped.
    EXPECT_EQ(w.keys->KeyOf(w.file->menuAction()), QKeySequence(Qt::ALT | Qt::Key_O));
    EXPECT_EQ(w.keys->KeyOf(w.format->menuAction()), QKeySequence(Qt::ALT | Qt::Key_F));
    w.quit->setEnabled(false);
    QTest::keyClick(&w.window, Qt::Key_O, Qt::AltModifier);
    ASSERT_TRUE(w.file->isVisible());
    QTest::keyClick(w.file, Qt::Key_Q);
    EXPECT_EQ(quits, 1);
    w.file->hide();
}

TEST_F(Ui, KeyPreviewSeesTheWindowsKeysFirstAndKeepsThoseItTakes) {
    QWidget window;
    auto* edit = new QLineEdit(&window);
    QWidget other;
    auto* otherEdit = new QLineEdit(&other);
    QString seen;
    // Takes 'x' from the widgets; every other key goes on to them.
    KeyPreview preview(&window, [&](QKeyEvent& key) {
        // Noted before the decision, so a key that is taken shows up in seen but not in the edit.
        seen += key.text();
        return key.key() == Qt::Key_X;
    });
    const auto type = [](QWidget* widget, const QString& keys) {
        for (const QChar c : keys) {
            // The key code comes from the upper-case letter while the text stays as typed: 'x'
            // arrives as Key_X with the text "x".
            QKeyEvent press(QEvent::KeyPress, QKeySequence(c.toUpper())[0].key(), Qt::NoModifier,
                            QString(c));
            QApplication::sendEvent(widget, &press);
        }
    };
    // The steps build on each other, and seen and text are the totals so far. "cxd" typed after
    // "ab" leaves "abcd" in the edit, since x is taken, while seen holds "cxd". A second Start
    // that watched twice would turn "cxde" into "cxdee".
    struct Step {
        const char* name;
        std::function<void()> change;
        QWidget* into;
        QString typed, seen, text;
    } steps[] = {
        {"not started", [] {}, edit, "ab", "", "ab"},
        {"started", [&] { preview.Start(); }, edit, "cxd", "cxd", "abcd"},
        {"started twice, seen once", [&] { preview.Start(); }, edit, "e", "cxde", "abcde"},
        {"another window's keys", [] {}, otherEdit, "fx", "cxde", "abcde"},
        {"stopped", [&] { preview.Stop(); }, edit, "x", "cxde", "abcdex"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        type(step.into, step.typed);
        EXPECT_EQ(seen, step.seen);
        EXPECT_EQ(edit->text(), step.text);
    }
    EXPECT_EQ(otherEdit->text(), "fx");

    preview.Start();
    {
        // While the pause lives, x passes unseen into the edit, making "abcdex" into "abcdexx".
        // Once it ends the preview is on again: the next x is added to seen and kept from the
        // edit.
        const KeyPreview::Pause pause(preview);
        EXPECT_FALSE(preview.On());
        type(edit, "x");
    }
    EXPECT_TRUE(preview.On());
    type(edit, "x");
    EXPECT_EQ(seen, "cxdex");
    EXPECT_EQ(edit->text(), "abcdexx");
}

// What the date field writes it must read back, 31 Dec 2099 included, in every locale.
TEST(DateFieldFormat, EveryLocaleShortFormatRoundTrips) {
    using std::chrono::day;
    using std::chrono::month;
    using std::chrono::year;
    // Day 1 shows whether zeros are padded, day 15 cannot pass for a month if the order is
    // swapped, and 2099 needs its century written out.
    const std::chrono::year_month_day dates[] = {{year(2003), month(5), day(1)},
                                                 {year(2003), month(5), day(15)},
                                                 {year(2099), month(12), day(31)}};
    // Qt's pattern, then the format and separator expected from it, then the three dates as shown.
    // The '/' in a format stands for the separator: "dd.MM.yy" gives "dd/mm/yyyy" with '.', shown
    // as 01.05.2003. Two-digit years widen to four, a pattern without separators gets '/', and
    // "MMM yyyy", which has no day, becomes day, month, year.
    const struct {
        const char* qt;
        const char* ours;
        char sep;
        const char* shown[3];
    } cases[] = {
        // The C locale: a month name becomes the month's number, in the locale's order.
        {"d MMM yyyy", "dd/mm/yyyy", '/', {"01/05/2003", "15/05/2003", "31/12/2099"}},
        {"M/d/yy", "m/d/yyyy", '/', {"5/1/2003", "5/15/2003", "12/31/2099"}},
        {"dd/MM/yyyy", "dd/mm/yyyy", '/', {"01/05/2003", "15/05/2003", "31/12/2099"}},
        {"dd.MM.yy", "dd/mm/yyyy", '.', {"01.05.2003", "15.05.2003", "31.12.2099"}},
        {"yyyy-MM-dd", "yyyy/mm/dd", '-', {"2003-05-01", "2003-05-15", "2099-12-31"}},
        {"yyyyMMdd", "yyyy/mm/dd", '/', {"2003/05/01", "2003/05/15", "2099/12/31"}},
        {"yyyy. MM. dd.", "yyyy/mm/dd", '.', {"2003.05.01", "2003.05.15", "2099.12.31"}},
        {"dddd d MMMM yyyy", "dd/mm/yyyy", '/', {"01/05/2003", "15/05/2003", "31/12/2099"}},
        {"MMM yyyy", "dd/mm/yyyy", '/', {"01/05/2003", "15/05/2003", "31/12/2099"}},
    };
    // A copy, since the loop overwrites the global settings that DateToStr and StrToDate work
    // from; the last line of the test puts them back.
    const FormatSettings saved = Formats();
    for (const auto& c : cases) {
        const DateFormat format = DateFieldFormatFromQt(c.qt);
        EXPECT_EQ(format.format, c.ours) << c.qt;
        EXPECT_EQ(format.separator, c.sep) << c.qt;
        Formats().shortDateFormat = format.format;
        Formats().dateSeparator = format.separator;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(DateToStr(dates[i]), c.shown[i]) << c.qt;
            EXPECT_EQ(StrToDate(DateToStr(dates[i])), dates[i]) << c.qt;
        }
    }
    Formats() = saved;
}

TEST_F(Ui, ACaptionShowsEveryAmpersandAsItIs) {
    // Each text with the caption expected for it. Every '&' is doubled on its own, so "&&" becomes
    // four.
    const std::pair<QString, QString> cases[] = {
        {"Read Errors", "Read Errors"},
        {"A & B", "A && B"},
        {"&Open", "&&Open"},
        {"&&", "&&&&"},
        {"", ""},
    };
    for (const auto& [text, caption] : cases) {
        EXPECT_EQ(WithoutMnemonic(text), caption) << text.toStdString();
        // What a menu item shows of it is the text itself.
        QAction action(caption);
        // Qt derives iconText from the caption by dropping mnemonic marks and turning "&&" into
        // '&'; text() would only return the caption as it was set.
        EXPECT_EQ(action.iconText(), text) << text.toStdString();
    }
}

} // namespace
