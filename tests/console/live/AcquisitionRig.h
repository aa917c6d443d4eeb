#pragma once

#include "DemoDevice.h"

#include "console/config/Appcfg.h"
#include "console/link/ComPort.h"
#include "console/live/BuildConsolePacket.h"
#include "console/live/CAcquisizioneTh.h"
#include "console/live/PacchettoCons.h"
#include "console/live/RunReport.h"
#include "console/messages/MessageList.h"
#include "platform/FormatSettings.h"
#include "platform/files/Files.h"
#include "platform/ui/UiBridge.h"
#include "tests/support/TempFolder.h"
#include "tools/ecusim/ConsoleOptions.h"
#include "tools/ecusim/ConsoleSim.h"
#include "tools/ecusim/DeviceStreamLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace console;
using namespace ecusim;
using namespace platform;

// A window thread of its own: work handed over from other threads runs there, one piece at a
// time, while the caller waits.
class ThreadBridge : public UiBridge {
public:
    ThreadBridge() : thread_([this] { Serve(); }) {}
    ~ThreadBridge() override {
        {
            // Set under the lock so that Serve cannot miss it between testing its condition and
            // going to sleep. Work already queued is still carried out before the thread ends.
            std::lock_guard guard(lock_);
            quit_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    void Call(const std::function<void()>& work) override {
        if (std::this_thread::get_id() == thread_.get_id()) {
            work();
            return;
        }
        Job job{&work, {}, false, nullptr};
        std::unique_lock guard(lock_);
        jobs_.push_back(&job);
        wake_.notify_all();
        done_.wait(guard, [&] { return job.done; });
        if (job.failure)
            std::rethrow_exception(job.failure);
    }

    // Runs in the window thread later; nobody waits for it.
    void Post(std::function<void()> work) override {
        std::lock_guard guard(lock_);
        jobs_.push_back(new Job{nullptr, std::move(work), false, nullptr});
        wake_.notify_all();
    }

    // From any thread but the window thread: waits until `done` holds, asking it again after
    // each piece of work the window thread served.
    void ServeUntil(const std::function<bool()>& done) override {
        std::unique_lock guard(lock_);
        for (;;) {
            const unsigned served = served_;
            guard.unlock();
            if (done())
                return;
            guard.lock();
            servedAny_.wait(guard, [&] { return served_ != served; });
        }
    }

    std::thread::id Id() const { return thread_.get_id(); }

private:
    struct Job {
        const std::function<void()>* work;
        std::function<void()> posted;
        bool done = false;
        std::exception_ptr failure;
    };

    void Serve() {
        std::unique_lock guard(lock_);
        for (;;) {
            wake_.wait(guard, [&] { return quit_ || !jobs_.empty(); });
            if (jobs_.empty())
                return;
            Job* job = jobs_.front();
            jobs_.pop_front();
            guard.unlock();
            try {
                if (job->work)
                    (*job->work)();
                else
                    job->posted();
            } catch (...) {
                job->failure = std::current_exception();
            }
            guard.lock();
            if (job->work)
                job->done = true;
            else
                delete job;
            ++served_;
            done_.notify_all();
            servedAny_.notify_all();
        }
    }

    std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::condition_variable servedAny_;
    unsigned served_ = 0;
    std::deque<Job*> jobs_;
    bool quit_ = false;
    // Declared last because Serve starts during construction and uses all the members above.
    std::thread thread_;
};

// Remembers what the run reported, and checks that every report came in the window thread.
class RecordingReport : public RunReport {
public:
    struct Failure {
        int message;
        std::string detail;
    };

    explicit RecordingReport(const ThreadBridge& bridge) : bridge_(bridge) {}

    void Identifying() override { Note("Identifying"); }
    void Streaming() override { Note("Streaming"); }
    void BadChecksums(int count) override { Note("BadChecksums " + std::to_string(count)); }
    void FramesAccepted(int count) override {
        std::function<void(int)> hook;
        {
            Lock guard = Enter();
            log_.push_back("Frame");
            hook = onFrame_;
        }
        if (hook)
            hook(count);
    }
    void Values(const std::vector<std::string>& texts) override {
        Lock guard = Enter();
        values_.push_back(texts);
    }
    void RecordingStarted(const std::string& tutPath) override {
        Note("RecordingStarted " + tutPath);
        std::function<void()> hook;
        {
            Lock guard = Enter();
            hook = onRecordingStarted_;
        }
        if (hook)
            hook();
    }
    void RecordingTick(std::uint32_t tick) override {
        Note("RecordingTick " + std::to_string(tick));
    }
    void RecordingStopped() override { Note("RecordingStopped"); }
    void RecordingFailed(const std::string& path, int error) override {
        Note("RecordingFailed " + path + " " + std::to_string(error));
    }
    void Stopping() override { Note("Stopping"); }
    void Error(const MessageFailure& failure) override {
        Note("Error");
        Lock guard = Enter();
        errors_.push_back({failure.Message(), failure.Detail()});
    }
    void Stopped() override { Note("Stopped"); }

    // Run in the window thread while the worker waits: after each accepted frame's decoding,
    // and after a recording has started. Set from the test's thread while the run goes on.
    void OnFrame(std::function<void(int)> hook) {
        std::lock_guard guard(lock_);
        onFrame_ = std::move(hook);
    }
    void OnRecordingStarted(std::function<void()> hook) {
        std::lock_guard guard(lock_);
        onRecordingStarted_ = std::move(hook);
    }

    // Every report but the frames and the values, in order.
    std::vector<std::string> Events() const {
        std::vector<std::string> events;
        for (const auto& e : Log())
            if (e != "Frame")
                events.push_back(e);
        return events;
    }
    // The same with "Frame" for every accepted frame.
    std::vector<std::string> Log() const {
        std::lock_guard guard(lock_);
        return log_;
    }
    // The reports whose text begins with `kind`.
    std::vector<std::string> Of(const std::string& kind) const {
        // A prefix is enough: \"Recording\" finds starts, ticks, stops and failures, and \"Stop\"
        // finds both Stopping and Stopped.
        std::vector<std::string> found;
        for (const auto& e : Events())
            if (e.rfind(kind, 0) == 0)
                found.push_back(e);
        return found;
    }
    // Compares the whole text with its arguments, such as \"BadChecksums 3\".
    bool Saw(const std::string& event) const {
        const auto events = Events();
        return std::find(events.begin(), events.end(), event) != events.end();
    }
    std::vector<std::vector<std::string>> Values() const {
        std::lock_guard guard(lock_);
        return values_;
    }
    std::vector<Failure> Errors() const {
        std::lock_guard guard(lock_);
        return errors_;
    }
    // Counts entries rather than reports: an Error from a wrong thread enters twice and adds two.
    // The tests need it to be zero.
    int OffThreadCalls() const { return offThread_; }

private:
    using Lock = std::unique_lock<std::mutex>;
    // Each report passes through here, which is where its thread is checked. The caller has to
    // keep the returned lock for as long as it touches the recorded data.
    Lock Enter() {
        if (std::this_thread::get_id() != bridge_.Id())
            ++offThread_;
        return Lock(lock_);
    }
    void Note(const std::string& event) {
        Lock guard = Enter();
        log_.push_back(event);
    }

    const ThreadBridge& bridge_;
    mutable std::mutex lock_;
    std::function<void(int)> onFrame_;
    std::function<void()> onRecordingStarted_;
    std::vector<std::string> log_;
    std::vector<std::vector<std::string>> values_;
    std::vector<Failure> errors_;
    std::atomic<int> offThread_{0};
};

// The console run's 100 ms clock, run faster so that the handshake's pacing costs little.
class Ticker {
public:
    explicit Ticker(AcquisizioneTh::Ticks& ticks) : ticks_(ticks), thread_([this] { Run(); }) {}
    ~Ticker() {
        quit_ = true;
        thread_.join();
    }
    // The thread keeps running while paused; only the tick count stands still.
    void Pause(bool paused) { paused_ = paused; }

private:
    void Run() {
        while (!quit_) {
            // One tick every 5 ms instead of every 100 ms makes waits counted in ticks about
            // twenty times shorter.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (!paused_)
                ++ticks_;
        }
    }
    AcquisizioneTh::Ticks& ticks_;
    std::atomic<bool> quit_{false};
    std::atomic<bool> paused_{false};
    // Declared last so that both flags are set before Run reads them.
    std::thread thread_;
};

inline bool WaitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // limit of zero. It runs in the calling thread, and the limit is not checked while it runs.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

inline std::string SamplePath() {
    return std::string(DRAVINA_DATA_DIR) + "/" + kDemoDeviceFile;
}

inline const std::string kDemoCode = "DEMO0001";

// Message n reads "M<n>", so every text shows where it came from.
inline MessageList NumberedMessages() {
    MessageList list;
    for (int n = 0; n < 196; ++n)
        list.Add("M" + std::to_string(n));
    return list;
}

// Empty parts are kept: \"a,,b\" split by \",\" gives \"a\", \"\" and \"b\", and an empty text
// gives one empty part. The separator must not be empty, or the search would never advance.
inline std::vector<std::string> Split(const std::string& text, const std::string& by) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        const auto at = text.find(by, from);
        if (at == std::string::npos) {
            parts.push_back(text.substr(from));
            return parts;
        }
        parts.push_back(text.substr(from, at - from));
        from = at + by.size();
    }
}

// Fixed notation with the test's decimal separator, written without the code under test.
inline std::string Fixed(long double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*Lf", decimals, value);
    std::string out = text;
    for (char& c : out)
        if (c == '.')
            c = Formats().decimalSeparator;
    // Drops the sign of a value that rounds to zero: -0.04 with one decimal is printed as -0.0 and
    // comes out as 0,0 when the separator is a comma.
    if (out.find_first_not_of("-0,.") == std::string::npos && out[0] == '-')
        out.erase(0, 1);
    return out;
}

// Everything a console run needs: the ECU stand-in on a pseudo-terminal with the sample
// device's stream, the sample packet, the window thread, the recording report, the timers
// and a start folder of its own.
class AcquisitionRig : public ::testing::Test {
protected:
    void SetUp() override {
        // Folder and separator are saved before the first assertion, because TearDown also runs
        // after a failed SetUp and puts them back.
        previousFolder_ = CurrentFolder();
        previousSeparator_ = Formats().decimalSeparator;
        Formats().decimalSeparator = ',';
        ASSERT_FALSE(start_.Path().empty());
        ASSERT_TRUE(SetCurrentFolder(start_.Path()));
        AppCfg document;
        document.Load(SamplePath());
        packet_ = BuildConsolePacket(document);
        ASSERT_TRUE(packet_);
    }
    void TearDown() override {
        worker_.reset();
        ticker_.reset();
        sim_.reset();
        SetCurrentFolder(previousFolder_);
        Formats().decimalSeparator = previousSeparator_;
    }

    void StartEcu(const std::vector<std::string>& flags = {}) {
        ConsoleOptions options = ConsoleOptions::Parse(flags);
        // Set after parsing, so it replaces a console code given in the flags.
        options.consoleCode = kDemoCode;
        sim_ = std::make_unique<ConsoleSim>(options, DeviceStreamLayout::Read(SamplePath()));
        sim_->Start();
    }

    SerialSettings Settings() const {
        SerialSettings settings;
        settings.portName = sim_->SlavePath();
        settings.baudRate = 19200;
        return settings;
    }

    // Created as the main window does it: counters zeroed before the worker runs.
    void MakeWorker(const std::string& deviceFile = SamplePath()) {
        // When a worker is still held, the new one is built before the old one is destroyed, so
        // end the earlier run with StopConsole first.
        worker_ = std::make_unique<AcquisizioneTh>(
            start_.Path(), messages_, deviceFile, averageTicks_, ticks_, *packet_, report_,
            Settings(), bridge_, [this] { endedByError_ = true; });
        ticks_ = 0;
        averageTicks_ = 0;
        // The ticker is kept for later workers, so from the second one on the ticks already
        // advance between the zeroing and the start.
        if (!ticker_)
            ticker_ = std::make_unique<Ticker>(ticks_);
    }

    void StartWorker(const std::string& deviceFile = SamplePath()) {
        MakeWorker(deviceFile);
        worker_->Start();
    }

    bool WaitFinished() {
        return WaitUntil([&] { return worker_->IsFinished(); });
    }

    // Stops the run the way the main window does and destroys the worker.
    void StopConsole() {
        worker_->RequestStop();
        // A failed assertion leaves just this helper; the worker is then kept and the test goes
        // on.
        ASSERT_TRUE(WaitFinished());
        worker_.reset();
    }

    int ShownCount() const {
        int n = 0;
        for (int i = 0; i < packet_->QuantityCount(); ++i)
            n += packet_->IsShown(i) ? 1 : 0;
        return n;
    }

    std::string DataFolder() const { return start_.Path() + "/DatiCons"; }

    // The data logger files in DatiCons, oldest name first.
    std::vector<std::string> LoggerFiles(const std::string& extension) const {
        std::vector<std::string> names;
        if (!FolderExists(DataFolder()))
            return names;
        for (const auto& entry : std::filesystem::directory_iterator(DataFolder()))
            if (entry.path().extension() == extension)
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // The run is over and said so last, every report in the window thread.
    void ExpectStopped() {
        const auto events = report_.Events();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back(), "Stopped");
        EXPECT_EQ(std::count(events.begin(), events.end(), "Stopped"), 1);
        EXPECT_EQ(report_.OffThreadCalls(), 0);
    }

    // The last values reported are blank, one for every shown quantity.
    void ExpectBlankValues() {
        const auto values = report_.Values();
        ASSERT_FALSE(values.empty());
        // The expected list holds one empty string for each shown quantity.
        EXPECT_EQ(values.back(), std::vector<std::string>(static_cast<std::size_t>(ShownCount())));
    }

    TempFolder start_;
    std::string previousFolder_;
    char previousSeparator_ = '.';
    MessageList messages_ = NumberedMessages();
    std::unique_ptr<PacchettoCons> packet_;
    std::unique_ptr<ConsoleSim> sim_;
    // Comes before report_, which keeps a reference to it. The worker is the last member and so
    // the first destroyed, while everything it was given still exists.
    ThreadBridge bridge_;
    RecordingReport report_{bridge_};
    AcquisizioneTh::Ticks ticks_{0};
    AcquisizioneTh::Ticks averageTicks_{0};
    std::unique_ptr<Ticker> ticker_;
    // Set by the callback handed to the worker, and atomic because the test's thread may read it
    // during the run.
    std::atomic<bool> endedByError_{false};
    std::unique_ptr<AcquisizioneTh> worker_;
};
