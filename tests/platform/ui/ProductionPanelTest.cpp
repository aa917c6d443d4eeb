#include "platform/ui/ProductionPanel.h"
#include "platform/production/OperationRecord.h"
#include "platform/ui/Application.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestStation.h"

#include <gtest/gtest.h>

#include <QMainWindow>
#include <QStatusBar>

#include <memory>
#include <string>

using namespace platform;

namespace {

using Kept = RecordOutcome::Kept;

// A window with the panel in its status bar, in the words `texts` holds when an outcome comes.
class Panel : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "test_platform_ui_production";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance())
            new Application(argc, argv);
    }
    void SetUp() override {
        window = std::make_unique<QMainWindow>();
        panel = new ProductionPanel(window->statusBar(), [this] { return texts; });
        window->show();
    }
    bool Shown() const { return panel->isVisibleTo(window.get()); }
    QString Passing() const { return window->statusBar()->currentMessage(); }
    std::string Send() {
        const ProductionRecord record = BeginRecord(Program::Fessolt, Operation::Download, "COM1");
        station.sender->Send(record);
        station.Settle();
        return record.uuid;
    }

    NoticeTexts texts{"Queued", "Waiting:", "Lost", "Sent:"};
    std::unique_ptr<QMainWindow> window;
    ProductionPanel* panel = nullptr;
    TestStation station;
};

TEST_F(Panel, StandsInTheStatusBarAsPlainTextAndShowsOnlyWhileRecordsWaitOrOneWasLost) {
    EXPECT_EQ(window->statusBar()->findChild<ProductionPanel*>("ProductionRecords"), panel);
    EXPECT_EQ(panel->textFormat(), Qt::PlainText);
    EXPECT_FALSE(Shown());
    const ProductionRecord record = BeginRecord(Program::Dravina, Operation::EolWrite, "COM1");
    // In turn, so that each one's panel follows the one before.
    const struct {
        const char* what;
        RecordOutcome outcome;
        bool shown;
        const char* text;
        const char* tip;
        const char* passing;
    } cases[] = {
        {"stored", {Kept::Stored, "", 0, 0, {}}, false, "", "", ""},
        {"queued",
         {Kept::Queued, "<b>db</b> refused", 0, 4, {}},
         true,
         "Waiting: 4",
         "Queued: <b>db</b> refused",
         ""},
        {"storedWhileOthersWait",
         {Kept::Stored, "", 0, 2, {}},
         true,
         "Waiting: 2",
         "Waiting: 2",
         ""},
        {"storedWithTheWaitingOnes", {Kept::Stored, "", 3, 0, {}}, false, "", "", "Sent: 3"},
        {"lost",
         {Kept::Lost, "db: refused; queue: full", 0, 0, {}},
         true,
         "Lost",
         "Lost: db: refused; queue: full",
         "Sent: 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        panel->Show(record, c.outcome);
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_EQ(panel->text().toStdString(), c.text);
        EXPECT_EQ(panel->toolTip().toStdString(), c.tip);
        EXPECT_EQ(Passing().toStdString(), c.passing);
    }
}

TEST_F(Panel, FollowsTheSendersOutcomesInTheWordsOfTheirMoment) {
    station.Start();
    panel->Follow(nullptr);
    panel->Follow(station.sender.get());
    station.BlockStore();
    Send();
    ASSERT_EQ(station.outcomes.size(), 1u);
    EXPECT_TRUE(Shown());
    EXPECT_EQ(panel->text(), "Waiting: 1");
    EXPECT_EQ(panel->toolTip().toStdString(), "Queued: " + station.outcomes[0].reason);

    texts = {"In coda", "In attesa:", "Perso", "Inviati:"};
    station.UnblockStore();
    Send();
    EXPECT_FALSE(Shown());
    EXPECT_EQ(Passing(), "Inviati: 1");
    EXPECT_EQ(station.Rows().size(), 2u);
}

// A finished operation whose record nothing kept is said in a box, not only in a tooltip; the
// start of one is told by its end. Notes on the queue reach the tooltip and the passing text.
TEST_F(Panel, ALostRecordOfAnOperationDoneIsSaidInABox) {
    ScriptedDialogs dialogs;
    ProductionRecord record = BeginRecord(Program::Dravina, Operation::EolWrite, "COM1");
    const RecordOutcome lost{Kept::Lost, "db: refused; q: read-only", 0, 0, {}};
    panel->Show(record, lost);
    EXPECT_TRUE(dialogs.asked.empty());
    record.Finish();
    panel->Show(record, lost);
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].text, "Lost: db: refused; q: read-only");
    EXPECT_EQ(dialogs.asked[0].caption, "Lost");
    EXPECT_EQ(dialogs.asked[0].icon, Dialogs::Icon::Error);

    const RecordOutcome noted{
        Kept::Queued, "db: away", 0, 1, {"2 unreadable lines moved to q.bad"}};
    panel->Show(record, noted);
    EXPECT_EQ(panel->toolTip().toStdString(),
              "Queued: db: away\n2 unreadable lines moved to q.bad");
    panel->Show(record, {Kept::Stored, "", 0, 0, {"2 unreadable lines moved to q.bad"}});
    EXPECT_EQ(Passing().toStdString(), "2 unreadable lines moved to q.bad");
    EXPECT_EQ(dialogs.asked.size(), 1u);
}

// The window goes before the program's sender: what comes after is heard by nobody.
TEST_F(Panel, AnOutcomeAfterTheWindowClosedIsShownNowhere) {
    station.Start();
    panel->Follow(station.sender.get());
    station.BlockStore();
    const ProductionRecord record = BeginRecord(Program::Fessolt, Operation::Download, "COM1");
    station.sender->Send(record);
    window.reset();
    station.Settle();
    ASSERT_EQ(station.outcomes.size(), 1u);
    EXPECT_EQ(station.outcomes[0].kept, Kept::Queued);
    Send();
    EXPECT_EQ(station.outcomes.size(), 2u);
    EXPECT_EQ(station.QueueLines().size(), 2u);
}

} // namespace
