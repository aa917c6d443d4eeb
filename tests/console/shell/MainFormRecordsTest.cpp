#include "console/workshop/CDiagnosiForm.h"
#include "console/workshop/CFineLineaForm.h"
#include "platform/production/RecordQueue.h"
#include "tests/console/shell/MainFormRig.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TestStation.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QStatusBar>

#include <gmock/gmock.h>

namespace {

// The main window on a station whose records go to a temporary store; the window is handed
// the station's sender, as the program hands it its own.
class MainFormRecordsTest : public MainFormRig {
protected:
    void OpenOnStation() {
        station.Start();
        StartEcu();
        WriteSettingsFile(device, start / "English.dvl");
        Open();
        form->SendRecordsTo(station.sender.get());
    }
    QLabel* Label() const { return form->findChild<QLabel*>("ProductionRecords"); }
    // Runs `work` in the workshop dialog that `command` opens, then closes it.
    template <typename Dialog> void InDialog(const char* command, void (*work)(Dialog*)) {
        OnModal<Dialog>([work](Dialog* dialog) {
            work(dialog);
            dialog->reject();
        });
        Item(command)->trigger();
        station.Settle();
    }

    // TearDown destroys the window before this member goes, so the station outlives the window
    // that reports to it.
    TestStation station;
};

TEST_F(MainFormRecordsTest, ARecordTheStoreRefusedWaitsInTheStatusBarUntilTheNextOneTakesIt) {
    station.BlockStore();
    OpenOnStation();
    ASSERT_NE(Label(), nullptr);
    EXPECT_FALSE(Label()->isVisible());

    // The clear's question, answered Yes.
    dialogs.answers.push_back(Dialogs::Answer::Yes);
    InDialog<TDiagnosiForm>("Diagnostica", [](TDiagnosiForm* dialog) {
        dialog->findChild<QPushButton*>("CancellaDiagnosiButton")->click();
    });
    // The start, then the end: one record waits, in two lines.
    ASSERT_EQ(station.outcomes.size(), 2u);
    EXPECT_EQ(station.outcomes[1].kept, ProductionLog::Outcome::Kept::Queued);
    EXPECT_TRUE(Label()->isVisible());
    EXPECT_EQ(Label()->text().toStdString(), english[251] + " 1");
    EXPECT_EQ(Label()->toolTip().toStdString(), english[250] + ": " + station.outcomes[1].reason);
    const auto waiting = station.QueueLines();
    ASSERT_EQ(waiting.size(), 2u);
    const QJsonObject queued =
        QJsonDocument::fromJson(QByteArray::fromStdString(waiting[0])).object();
    EXPECT_EQ(queued.value("operation").toString(), "trouble_codes_clear");
    EXPECT_EQ(queued.value("port_device").toString().toStdString(), sim->SlavePath());
    EXPECT_TRUE(station.Rows().empty());

    station.UnblockStore();
    // The block as the dialog's first tick read it, written back unchanged.
    InDialog<TFineLineaForm>("FineLinea", [](TFineLineaForm* dialog) {
        if (dialog->State() == TFineLineaForm::LiveState::BlockReadDue)
            dialog->TimerTimer();
        dialog->findChild<QPushButton*>("SetFineLineaButton")->click();
    });
    const auto rows = station.Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].uuid, queued.value("uuid").toString().toStdString());
    EXPECT_EQ(rows[0].operation, "trouble_codes_clear");
    EXPECT_EQ(rows[1].operation, "eol_write");
    EXPECT_EQ(rows[1].eolAfter, rows[1].eolBefore);
    EXPECT_EQ(
        rows[1].frameNumber,
        rows[1].eolAfter.value("frame_number").toObject().value("text").toString().toStdString());
    EXPECT_FALSE(rows[1].frameNumber.empty());
    for (const ProductionRecord& r : rows) {
        ExpectStamped(r, "dravina");
        EXPECT_EQ(r.result, "ok");
        EXPECT_EQ(r.portDevice, sim->SlavePath());
    }
    EXPECT_NE(rows[0].uuid, rows[1].uuid);
    EXPECT_TRUE(station.QueueLines().empty());
    EXPECT_FALSE(Label()->isVisible());
    EXPECT_EQ(Label()->text(), "");
    EXPECT_EQ(form->statusBar()->currentMessage().toStdString(), english[253] + " 1");
    // Only the clear's question was asked.
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].buttons, Dialogs::Buttons::YesNo);
}

TEST_F(MainFormRecordsTest, TheServiceSheetOfAnEngineNumberComesFromTheStoreTheWindowWrites) {
    OpenOnStation();
    form->ReadRecordsFrom(station.settings);
    InDialog<TFineLineaForm>("FineLinea", [](TFineLineaForm* dialog) {
        if (dialog->State() == TFineLineaForm::LiveState::BlockReadDue)
            dialog->TimerTimer();
        dialog->findChild<QPushButton*>("SetFineLineaButton")->click();
    });
    const auto rows = station.Rows();
    ASSERT_EQ(rows.size(), 1u);
    const std::string engine = rows[0].engineNumber;
    ASSERT_FALSE(engine.empty());

    // A record waiting for the store may be of this engine: the sheet says one waits.
    std::string error;
    ASSERT_TRUE(RecordQueue(station.settings.queuePath).Append(rows[0], error)) << error;

    // Typed with blanks around it; saved under a name without the suffix.
    dialogs.texts = {" " + engine + " "};
    dialogs.files = {start / "sheet"};
    Item("SchedaServizio")->trigger();
    const auto asked = dialogs.asked;
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].kind, "text");
    EXPECT_EQ(asked[0].caption, english[302]);
    EXPECT_EQ(asked[1].kind, "save");
    EXPECT_EQ(asked[1].start, start / ("ServiceSheet_" + engine + ".pdf"));
    EXPECT_EQ(asked[2].text, english[339] + " " + start / "sheet.pdf");
    EXPECT_EQ(asked[2].icon, Dialogs::Icon::Information);
    const ProgramRun text =
        RunProgram({"/usr/bin/pdftotext", "-layout", start / "sheet.pdf", "-"}, {start.Path()});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_THAT(text.out, ::testing::HasSubstr("End-of-line write"));
    EXPECT_THAT(text.out, ::testing::HasSubstr(engine));
    EXPECT_THAT(text.out, ::testing::HasSubstr(english[341] + " 1"));

    // An engine number the store does not hold: said, and no file asked for.
    dialogs.asked.clear();
    dialogs.texts = {"AM6-0"};
    Item("SchedaServizio")->trigger();
    ASSERT_EQ(dialogs.asked.size(), 2u);
    EXPECT_EQ(dialogs.asked[1].text,
              english[338] + " AM6-0 (" + station.settings.store.Shown() + ")");
    EXPECT_EQ(dialogs.asked[1].icon, Dialogs::Icon::Error);
}

} // namespace
