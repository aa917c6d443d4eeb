#include "flasher/CMainForm.h"
#include "platform/serial/PortNames.h"
#include "platform/ui/Application.h"
#include "tests/flasher/SRecordText.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestStation.h"
#include "tools/ecusim/FlashSim.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QByteArray>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>

using namespace flasher;
using namespace ecusim;
using namespace platform;

namespace {

// fessolt's window with a program file open, on a station whose records go to a temporary
// store; the window is handed the station's sender, as the program hands it its own.
class MainFormRecordTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // These are static because Qt refers to argc and argv for as long as the application
        // object lives, and that object is never deleted here.
        static int argc = 1;
        static char name[] = "test_flasher_window";
        static char* argv[] = {name, nullptr};
        // Two suites inherit this function, so it runs once for each; a process may hold one
        // application object, hence the test for an existing one.
        if (!QApplication::instance())
            new Application(argc, argv);
    }

    void SetUp() override {
        station.Start();
        form = std::make_unique<TMainForm>();
        form->SendRecordsTo(station.sender.get());
        form->findChild<QTimer*>("Tempo")->setInterval(20);
        kpg = station.folder / "program.kpg";
        WriteWholeFile(kpg, "S00600004844521B\r\n" + MakeSRecord("S1", 0x100, 2, Bytes(1, 32)) +
                                "\r\nS9030000FC\r\n");
        dialogs.files.push_back(kpg);
        form->findChild<QAction*>("Apri")->trigger();
        ASSERT_TRUE(form->HasFile());
    }
    void TearDown() override {
        form.reset();
        PortNames::Clear();
    }

    // A fresh stand-in ECU on COM1 for each download; `during` runs once the kernel is erasing,
    // from the window's own event loop.
    void Download(const std::function<void(FlashFaults&)>& faults = {},
                  const std::function<void()>& during = {}) {
        FlashOptions options;
        options.flashOut = station.folder / "flash.bin";
        if (faults)
            faults(options.faults);
        sim = std::make_unique<FlashSim>(options);
        sim->Start();
        PortNames::Map("COM1", sim->SlavePath());
        if (during) {
            // Once the kernel has reported its first sector erased.
            auto* watch = new QTimer(form.get());
            QObject::connect(watch, &QTimer::timeout, form.get(), [this, watch, during] {
                if (!form->findChild<QPlainTextEdit*>("ProgressMonitorRichEdit")
                         ->toPlainText()
                         .contains("Sector n. 0 deleted."))
                    return;
                watch->stop();
                stopAt = std::chrono::steady_clock::now();
                during();
            });
            watch->start(5);
        }
        form->findChild<QToolButton*>("DlSpeedButton")->click();
        downloadEnd = std::chrono::steady_clock::now();
        station.Settle();
    }
    QLabel* Label() const { return form->findChild<QLabel*>("ProductionRecords"); }

    TestStation station;
    ScriptedDialogs dialogs;
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<FlashSim> sim;
    std::string kpg;
    std::chrono::steady_clock::time_point stopAt;
    std::chrono::steady_clock::time_point downloadEnd;
};

struct DownloadCase {
    const char* what;
    std::function<void(FlashFaults&)> faults;
    // The error box's text and the detail under it; none for a download that went.
    const char* error;
    const char* detail;
    std::optional<int> message;
    const char* flashState;
    int blocksDone;
    std::optional<std::int64_t> failedBlock;
};

// The case's name in the test's output, not its bytes.
void PrintTo(const DownloadCase& c, std::ostream* out) {
    *out << c.what;
}

// The fixture already derives from ::testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class DownloadRecords : public MainFormRecordTest,
                        public ::testing::WithParamInterface<DownloadCase> {};

TEST_P(DownloadRecords, ADownloadLeavesOneRecordOfTheFileTheCpuAndHowItEnded) {
    const DownloadCase& c = GetParam();
    Download(c.faults);
    const auto rows = station.Rows();
    ASSERT_EQ(rows.size(), 1u);
    const ProductionRecord& r = rows[0];
    ExpectStamped(r, "fessolt");
    EXPECT_EQ(r.operation, "download");
    EXPECT_EQ(r.programFile, kpg);
    const QByteArray bytes = QByteArray::fromStdString(ReadWholeFile(kpg));
    EXPECT_EQ(r.programSha256,
              QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString());
    EXPECT_EQ(r.programSha256.size(), 64u);
    EXPECT_EQ(r.cpu, "H8S2345");
    EXPECT_EQ(r.portDevice, sim->SlavePath());
    EXPECT_EQ(r.messageNumber, c.message);
    EXPECT_TRUE(r.eolBefore.isEmpty());
    EXPECT_TRUE(r.eolAfter.isEmpty());
    EXPECT_EQ(r.flashState, c.flashState);
    EXPECT_EQ(r.blocksDone, c.blocksDone);
    EXPECT_EQ(r.blocksTotal, 1);
    EXPECT_EQ(r.failedBlockAddress, c.failedBlock);
    EXPECT_EQ(r.imageCrc32.size(), 8u);
    // The state of the flash stays on show after the ending's clear.
    const QLabel* state = form->findChild<QLabel*>("FlashState");
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(state->isVisibleTo(form.get()));
    EXPECT_EQ(state->textFormat(), Qt::PlainText);
    if (c.error) {
        ASSERT_EQ(dialogs.asked.size(), 2u);
        EXPECT_EQ(dialogs.asked[1].text, std::string(c.error) + "\n" + c.detail);
        EXPECT_EQ(r.result, "failed");
        EXPECT_EQ(r.failureText, c.error);
        EXPECT_EQ(r.failureDetail, c.detail);
        EXPECT_TRUE(state->text().startsWith("The ECU's flash is ")) << state->text().toStdString();
    } else {
        EXPECT_EQ(sim->Ecu().BlocksWritten(), 1);
        EXPECT_EQ(r.result, "ok");
        EXPECT_EQ(r.failureText, "");
        EXPECT_EQ(r.failureDetail, "");
        EXPECT_TRUE(state->text().startsWith("Programmed 1 blocks in "))
            << state->text().toStdString();
        EXPECT_TRUE(state->text().endsWith(QString::fromStdString(r.imageCrc32)));
    }
    EXPECT_FALSE(Label()->isVisibleTo(form.get()));
}

INSTANTIATE_TEST_SUITE_P(
    Ends, DownloadRecords,
    ::testing::Values(DownloadCase{"done", {}, nullptr, "", std::nullopt, "programmed", 1, {}},
                      DownloadCase{"badSyncEcho",
                                   [](FlashFaults& f) { f.badSyncEcho = true; },
                                   "Error 0x0000: Error receiving eco. Retry.",
                                   "The boot mode answered 55 with AB where AA was awaited",
                                   6,
                                   "untouched",
                                   0,
                                   {}},
                      DownloadCase{"blockRefused", [](FlashFaults& f) { f.refuseF1.insert(0x100); },
                                   "Error 0x0006: Error downloading user program. Retry.",
                                   "Block 000100: The kernel refused it with F1", 16, "erased", 0,
                                   0x100}),
    [](const auto& info) { return std::string(info.param.what); });

// Each way a download in the window is asked to stop, while the kernel erases slowly.
struct StopCase {
    const char* what;
    // The answer to the question the window asks before it closes; none: a signal, no question.
    std::optional<Dialogs::Answer> answer;
    bool stops;
};

void PrintTo(const StopCase& c, std::ostream* out) {
    *out << c.what;
}

class WindowStops : public MainFormRecordTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(WindowStops, StopTheDownloadAtOnceRecordItAndCloseTheWindow) {
    const StopCase& c = GetParam();
    form->show();
    std::optional<StopSignals> stopSignals;
    if (c.answer)
        dialogs.answers.push_back(*c.answer);
    else
        stopSignals.emplace(form->StopRequests());
    Download([](FlashFaults& f) { f.eraseMs = 150; },
             [&] {
                 if (c.answer)
                     form->close();
                 else
                     ::raise(SIGTERM);
             });
    QCoreApplication::processEvents();
    const auto rows = station.Rows();
    ASSERT_EQ(rows.size(), 1u);
    const ProductionRecord& r = rows[0];
    if (c.answer) {
        // Asked first, and No is what Return gives.
        ASSERT_EQ(dialogs.asked.size(), 2u);
        EXPECT_EQ(dialogs.asked[1].text, "A download is running. Stopped now, the ECU may not "
                                         "start until a download succeeds.\nStop the download "
                                         "and close Fessolt?");
        EXPECT_EQ(dialogs.asked[1].buttons, Dialogs::Buttons::YesNo);
        EXPECT_EQ(dialogs.asked[1].preferred, Dialogs::Answer::No);
    } else {
        EXPECT_EQ(dialogs.asked.size(), 1u);
        EXPECT_EQ(form->StopRequests().Signal(), SIGTERM);
    }
    const QLabel* state = form->findChild<QLabel*>("FlashState");
    if (!c.stops) {
        EXPECT_EQ(r.result, "ok");
        EXPECT_TRUE(form->isVisible());
        EXPECT_TRUE(state->text().startsWith("Programmed 1 blocks"));
        return;
    }
    EXPECT_LT(downloadEnd - stopAt, std::chrono::seconds(2));
    EXPECT_EQ(r.result, "interrupted");
    EXPECT_EQ(r.messageNumber, 18);
    EXPECT_EQ(r.failureText, "Download interrupted by a stop signal");
    EXPECT_EQ(r.flashState, "erased");
    EXPECT_EQ(r.blocksDone, 0);
    // Stopped in the erase, after its first report.
    EXPECT_TRUE(state->text().startsWith("The ECU's flash is partly erased ("))
        << state->text().toStdString();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(sim->Ecu().BlocksWritten(), 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, WindowStops,
                         ::testing::Values(StopCase{"closeAnsweredNo", Dialogs::Answer::No, false},
                                           StopCase{"closeAnsweredYes", Dialogs::Answer::Yes, true},
                                           StopCase{"sigterm", std::nullopt, true}),
                         [](const auto& info) { return std::string(info.param.what); });

// Without a download a stop signal closes the window, and nothing is recorded.
TEST_F(MainFormRecordTest, AStopSignalWithoutADownloadClosesTheWindow) {
    form->show();
    const StopSignals stopSignals(form->StopRequests());
    QTimer::singleShot(0, [] { ::raise(SIGHUP); });
    QElapsedTimer waited;
    waited.start();
    while (form->isVisible() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->StopRequests().Signal(), SIGHUP);
    EXPECT_TRUE(station.Rows().empty());
}

TEST_F(MainFormRecordTest, ARecordTheStoreRefusedWaitsAndGoesWithTheNextDownload) {
    form->show();
    EXPECT_FALSE(Label()->isVisible());
    station.BlockStore();
    Download();
    // The start, then the end, both in the queue.
    ASSERT_EQ(station.outcomes.size(), 2u);
    EXPECT_EQ(station.outcomes[0].kept, ProductionLog::Outcome::Kept::Queued);
    EXPECT_EQ(station.outcomes[1].kept, ProductionLog::Outcome::Kept::Queued);
    const QString queued = "The production record waits in the queue: the store did not take it: " +
                           QString::fromStdString(station.outcomes[1].reason);
    EXPECT_TRUE(Label()->isVisible());
    EXPECT_EQ(Label()->text(), "Production records waiting: 1");
    EXPECT_EQ(Label()->toolTip(), queued);
    const auto waiting = station.QueueLines();
    ASSERT_EQ(waiting.size(), 2u);
    const QJsonObject start =
        QJsonDocument::fromJson(QByteArray::fromStdString(waiting[0])).object();
    const QJsonObject end = QJsonDocument::fromJson(QByteArray::fromStdString(waiting[1])).object();
    EXPECT_EQ(start.value("uuid"), end.value("uuid"));
    EXPECT_EQ(start.value("result").toString(), "started");
    EXPECT_EQ(end.value("result").toString(), "ok");
    EXPECT_TRUE(station.Rows().empty());

    station.UnblockStore();
    Download();
    const auto rows = station.Rows();
    ASSERT_EQ(rows.size(), 2u);
    // The waiting one first, each once.
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(waiting[0]))
                  .object()
                  .value("uuid")
                  .toString()
                  .toStdString(),
              rows[0].uuid);
    EXPECT_NE(rows[0].uuid, rows[1].uuid);
    EXPECT_EQ(rows[0].result, "ok");
    EXPECT_EQ(rows[1].result, "ok");
    EXPECT_TRUE(station.QueueLines().empty());
    ASSERT_EQ(station.outcomes.size(), 4u);
    EXPECT_EQ(station.outcomes[3].sentFromQueue, 1);
    EXPECT_FALSE(Label()->isVisible());
    EXPECT_EQ(Label()->text(), "");
    EXPECT_EQ(form->statusBar()->currentMessage(), "Production records sent from the queue: 1");
}

// The numbers the window was started with go into the record of each download; without them
// a record names no ECU (the case table above).
TEST_F(MainFormRecordTest, TheNumbersTheWindowWasGivenGoWithEachDownload) {
    form->NameEcu({"ZDM-77", "AM6-900001"});
    Download();
    Download([](FlashFaults& faults) { faults.badSyncEcho = true; });
    const auto rows = station.Rows();
    ASSERT_EQ(rows.size(), 2u);
    for (const ProductionRecord& r : rows) {
        EXPECT_EQ(r.frameNumber, "ZDM-77");
        EXPECT_EQ(r.engineNumber, "AM6-900001");
    }
    EXPECT_EQ(rows[0].result, "ok");
    EXPECT_EQ(rows[1].result, "failed");
}

} // namespace
