// The console run without a window: the worker, its clock, its stop and its end, against the
// stand-in ECU on a pseudo-terminal, with this test's thread as the window thread.
#include "console/live/ConsoleRun.h"
#include "console/config/Appcfg.h"
#include "console/link/ComPort.h"
#include "console/live/BuildConsolePacket.h"
#include "console/live/LoopBridge.h"
#include "console/live/PacchettoCons.h"
#include "console/live/RunReport.h"
#include "console/messages/MessageList.h"
#include "platform/files/Files.h"
#include "tests/support/TempFolder.h"
#include "tools/ecusim/ConsoleOptions.h"
#include "tools/ecusim/ConsoleSim.h"
#include "tools/ecusim/DeviceStreamLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace console;
using namespace ecusim;
using namespace platform;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const std::string kSample = std::string(DRAVINA_DATA_DIR) + "/CNS_DEMO0001$01.DCN";

// Gives 196 texts, M0 to M195, each naming its own index, so that numbers such as 41 have an
// entry.
MessageList Numbered() {
    MessageList list;
    for (int n = 0; n < 196; ++n)
        list.Add("M" + std::to_string(n));
    return list;
}

// What the run reported, in order; every report must come in the thread that made it.
class Events : public RunReport {
public:
    void Identifying() override { Note("Identifying"); }
    void Streaming() override { Note("Streaming"); }
    // Neither this report nor RecordingTick is logged or checked for its thread, so they cannot
    // disturb the exact event lists.
    void BadChecksums(int) override {}
    void FramesAccepted(int count) override {
        Check();
        // The report carries a running total, so it replaces the old number instead of adding to
        // it.
        frames = count;
    }
    void Values(const std::vector<std::string>& texts) override {
        Check();
        // Refreshes are counted and not logged, because how many arrive depends on timing and the
        // tests compare the log as a whole.
        ++refreshes;
        lastValues = texts;
    }
    void RecordingStarted(const std::string& path) override { Note("RecordingStarted " + path); }
    void RecordingTick(std::uint32_t) override {}
    void RecordingStopped() override { Note("RecordingStopped"); }
    void RecordingFailed(const std::string&, int) override { Note("RecordingFailed"); }
    void Stopping() override { Note("Stopping"); }
    void Error(const MessageFailure& failure) override {
        Note("Error " + std::to_string(failure.Message()));
    }
    void Stopped() override { Note("Stopped"); }

    std::vector<std::string> log;
    int frames = 0;
    int refreshes = 0;
    std::vector<std::string> lastValues;
    int offThread = 0;

private:
    // Counts instead of asserting, so a test can check the sum at its end. The members have no
    // lock, which is right only as long as the reports come in the owner's thread.
    void Check() {
        if (std::this_thread::get_id() != owner_)
            ++offThread;
    }
    void Note(const std::string& event) {
        Check();
        log.push_back(event);
    }
    // Taken when the fixture is built, which GoogleTest does in the thread that runs the test.
    const std::thread::id owner_ = std::this_thread::get_id();
};

// Each test keeps its ConsoleRun as a local, so the run is destroyed before the report, the bridge
// and the simulator it works with.
class ConsoleRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppCfg document;
        document.Load(kSample);
        packet_ = BuildConsolePacket(document);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests may
        // dereference packet_.
        ASSERT_TRUE(packet_);
    }

    void StartEcu(const std::vector<std::string>& flags = {}) {
        ConsoleOptions options = ConsoleOptions::Parse(flags);
        // Set after parsing, so it wins over any flag. It has to match the code in the sample's
        // file name, or the handshake fails.
        options.consoleCode = "DEMO0001";
        sim_ = std::make_unique<ConsoleSim>(options, DeviceStreamLayout::Read(kSample));
        sim_->Start();
    }

    // Needs StartEcu first: the port name is the simulator's pseudo-terminal, which exists only
    // then.
    ConsoleRun::Setup Setup() const {
        ConsoleRun::Setup setup;
        setup.startFolder = start_.Path();
        setup.deviceFile = kSample;
        setup.serial.portName = sim_->SlavePath();
        setup.serial.baudRate = 19200;
        return setup;
    }

    // Serves the run's calls until `done` holds; false when it did not within `limit`.
    bool Serve(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
        // The worker's calls run only while this thread serves them. A plain sleep would leave the
        // worker waiting.
        return bridge_.ServeUntil(done, Clock::now() + limit);
    }
    // Serves the run's calls for a while, whatever comes.
    void ServeFor(std::chrono::milliseconds time) {
        // The condition is never met, so this returns at the deadline.
        bridge_.ServeUntil([] { return false; }, Clock::now() + time);
    }

    TempFolder start_;
    std::unique_ptr<PacchettoCons> packet_;
    std::unique_ptr<ConsoleSim> sim_;
    const MessageList messages_ = Numbered();
    LoopBridge bridge_;
    Events events_;
};

TEST_F(ConsoleRunTest, RunsOnItsOwnClockAndStopsWaitingForTheWorker) {
    StartEcu();
    ConsoleRun run(events_, bridge_);
    run.Start(Setup(), messages_, *packet_);
    ASSERT_TRUE(run.Running());
    ASSERT_TRUE(Serve([&] { return events_.refreshes >= 2; })) << "no values came";
    // The counters were zeroed at the start, and the one clock moves both.
    const std::uint32_t ticks = run.TickCount();
    EXPECT_LT(ticks, 200u);
    EXPECT_GT(ticks, 0u);
    ASSERT_TRUE(Serve([&] { return run.TickCount() > ticks + 2; }, 5s));
    EXPECT_GT(run.AverageTickCount(), 2u);

    // Stop returns after the worker has gone, so the checks below need no waiting. "Stopping" and
    // "Stopped" arrive meanwhile, although the test does not serve the bridge.
    run.Stop();
    EXPECT_FALSE(run.Running());
    EXPECT_FALSE(sim_->Ecu().Streaming()) << "the stop did not stop the stream";
    EXPECT_EQ(events_.log,
              (std::vector<std::string>{"Identifying", "Streaming", "Stopping", "Stopped"}));
    // Every box blank once the run stopped.
    EXPECT_EQ(events_.lastValues,
              std::vector<std::string>(static_cast<std::size_t>(packet_->QuantityCount())));
    EXPECT_EQ(events_.offThread, 0);
    // The temporary port closes again at the end of the statement, which leaves the line free for
    // the second run.
    EXPECT_EQ(ComPort(Setup().serial).Status(), 0) << "the worker still holds the port";

    // The clock went with the worker; the next run counts from 0 again.
    const std::uint32_t stopped = run.TickCount();
    ServeFor(300ms);
    EXPECT_EQ(run.TickCount(), stopped);
    run.Start(Setup(), messages_, *packet_);
    EXPECT_LT(run.TickCount(), stopped);
    // The log still holds the first run's events, so the wait looks at the last entry, which was
    // "Stopped" until now.
    ASSERT_TRUE(Serve([&] { return events_.log.back() == "Streaming"; }));
    run.Stop();
    EXPECT_EQ(sim_->Ecu().FrameCount('T'), 2);
}

TEST_F(ConsoleRunTest, ARunThatEndsOnAnErrorGoesOnceTheWindowThreadServesItsEnd) {
    StartEcu({"--close-after", "20"});
    ConsoleRun run(events_, bridge_);
    run.Start(Setup(), messages_, *packet_);
    // Nobody calls Stop here. Running() turns false while this thread serves the end of the run.
    ASSERT_TRUE(Serve([&] { return !run.Running(); })) << "the worker did not go";
    EXPECT_EQ(events_.log,
              (std::vector<std::string>{"Identifying", "Streaming", "Error 41", "Stopped"}));
    EXPECT_GE(events_.frames, 10);
    EXPECT_EQ(events_.offThread, 0);
    // Nothing is left to stop, and nothing ticks any more.
    const std::uint32_t ticks = run.TickCount();
    // Stopping a run that has already ended must return and add no event after "Stopped".
    run.Stop();
    ServeFor(300ms);
    EXPECT_EQ(run.TickCount(), ticks);
    EXPECT_EQ(events_.log.back(), "Stopped");
}

TEST_F(ConsoleRunTest, AHoldKeepsTheWorkerAtItsSafePointUntilItGoes) {
    StartEcu();
    ConsoleRun run(events_, bridge_);
    {
        // Without a run there is nothing to hold.
        const ConsoleRun::Hold none = run.Suspend();
    }
    run.Start(Setup(), messages_, *packet_);
    ASSERT_TRUE(Serve([&] { return events_.frames >= 3; }));
    {
        // The hold lasts as long as this object, so the closing brace lets the worker go on.
        const ConsoleRun::Hold hold = run.Suspend();
        // What was under way settles, then no frame may come while the hold lives.
        ServeFor(200ms);
        const int held = events_.frames;
        ServeFor(800ms);
        EXPECT_EQ(events_.frames, held) << "the worker went on while held";
    }
    const int after = events_.frames;
    // Asks for more than three further frames, so a single late one does not pass for a worker
    // that goes on.
    EXPECT_TRUE(Serve([&] { return events_.frames > after + 3; })) << "the worker stayed held";
    run.Stop();
    EXPECT_EQ(events_.log.back(), "Stopped");
}

TEST_F(ConsoleRunTest, AStopAskedDuringTheHandshakeIsServedOnceTheStreamRuns) {
    StartEcu();
    ConsoleRun run(events_, bridge_);
    run.Start(Setup(), messages_, *packet_);
    // Nothing was served between start and stop, so Stop itself has to serve the handshake's
    // reports before the stream can start and be stopped.
    run.Stop();
    EXPECT_FALSE(run.Running());
    EXPECT_EQ(sim_->Ecu().FrameCount('T'), 1);
    EXPECT_FALSE(sim_->Ecu().Streaming());
    EXPECT_EQ(events_.log,
              (std::vector<std::string>{"Identifying", "Streaming", "Stopping", "Stopped"}));
}

TEST_F(ConsoleRunTest, ARunGoesWithItsOwnerAndAStartWhileOneRunsIsNone) {
    StartEcu();
    {
        // There is no Stop in this block: leaving it destroys the run, which must end the stream
        // and release the port.
        ConsoleRun run(events_, bridge_);
        run.Start(Setup(), messages_, *packet_);
        ASSERT_TRUE(Serve([&] { return events_.frames >= 2; }));
        // The second start must leave the first run alone. The frames go on, and the ECU sees a
        // single 'T' in all.
        run.Start(Setup(), messages_, *packet_);
        ASSERT_TRUE(Serve([&] { return events_.frames >= 4; }));
    }
    EXPECT_EQ(sim_->Ecu().FrameCount('T'), 1);
    EXPECT_FALSE(sim_->Ecu().Streaming());
    EXPECT_EQ(events_.log.back(), "Stopped");
    EXPECT_EQ(ComPort(Setup().serial).Status(), 0);
}

TEST_F(ConsoleRunTest, RecordsFromTheStartIntoTheFolderItIsGiven) {
    StartEcu();
    ConsoleRun run(events_, bridge_);
    ConsoleRun::Setup setup = Setup();
    setup.recordInto = start_ / "rec";
    // The folder is made by the test before the run starts.
    std::filesystem::create_directory(setup.recordInto);
    setup.logging = true;
    run.Start(setup, messages_, *packet_);
    ASSERT_TRUE(Serve([&] { return events_.frames >= 5; }));
    run.Stop();
    ASSERT_GE(events_.log.size(), 3u);
    // Entry 2 follows "Identifying" and "Streaming"; the size check above guards the access.
    const std::string started = events_.log[2];
    // rfind with position 0 looks only at the start of the text, so this checks the prefix.
    ASSERT_EQ(started.rfind("RecordingStarted " + setup.recordInto + "/", 0), 0u) << started;
    const std::string tut = started.substr(std::string("RecordingStarted ").size());
    EXPECT_GT(ReadWholeFile(tut).size(), 0u);
    // Swaps the four characters of the extension, so the second file must have the same name apart
    // from ".med".
    EXPECT_TRUE(FileExists(tut.substr(0, tut.size() - 4) + ".med"));
    // With a folder of its own, the run must not create DatiCons in the start folder.
    EXPECT_FALSE(FolderExists(start_ / "DatiCons"));
}

// ---- the window thread without a window ------------------------------------------------------

TEST(LoopBridgeTest, CallsWaitForTheWindowThreadAndPostsRunThereInOrder) {
    LoopBridge bridge;
    const std::thread::id window = std::this_thread::get_id();
    std::vector<std::string> ran;
    bool done = false;
    // Both threads append to ran without a lock. That works because Call returns only after its
    // work is done, and the failing call waits behind both posts, so the worker appends only when
    // the window thread has finished.
    auto worker = std::async(std::launch::async, [&] {
        std::thread::id where;
        bridge.Call([&] {
            where = std::this_thread::get_id();
            ran.push_back("call");
        });
        bridge.Post([&] { ran.push_back("post 1"); });
        bridge.Post([&] { ran.push_back("post 2"); });
        // What a call raises reaches the caller.
        try {
            bridge.Call([] { throw std::runtime_error("from the window thread"); });
            ran.push_back("no error");
        } catch (const std::runtime_error& error) {
            ran.push_back(error.what());
        }
        // Set by a posted call, so the serving thread both writes and reads it and a plain bool is
        // enough.
        bridge.Post([&] { done = true; });
        return where;
    });
    // Without a deadline this serves until the last post has run.
    bridge.ServeUntil([&] { return done; });
    EXPECT_EQ(worker.get(), window);
    EXPECT_EQ(ran,
              (std::vector<std::string>{"call", "post 1", "post 2", "from the window thread"}));

    // From the window thread itself a call runs at once; a wait that nothing ends gives up.
    bool direct = false;
    bridge.Call([&] { direct = true; });
    EXPECT_TRUE(direct);
    const auto before = Clock::now();
    EXPECT_FALSE(bridge.ServeUntil([] { return false; }, Clock::now() + 100ms));
    // The wait must last up to its deadline and not return early when there is nothing to do.
    EXPECT_GE(Clock::now() - before, 100ms);
}

} // namespace
