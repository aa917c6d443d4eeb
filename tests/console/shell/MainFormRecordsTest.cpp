#include "console/workshop/CDiagnosiForm.h"
#include "console/workshop/CFineLineaForm.h"
#include "tests/console/shell/MainFormRig.h"
#include "tests/support/TestStation.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QStatusBar>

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

    TestStation station;
};

TEST_F(MainFormRecordsTest, ARecordTheStoreRefusedWaitsInTheStatusBarUntilTheNextOneTakesIt) {
    station.BlockStore();
    OpenOnStation();
    ASSERT_NE(Label(), nullptr);
    EXPECT_FALSE(Label()->isVisible());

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
    EXPECT_TRUE(dialogs.asked.empty());
}

} // namespace
