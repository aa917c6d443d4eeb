#pragma once

#include "DemoDevice.h"

#include "console/config/Appcfg.h"
#include "console/link/ComPort.h"
#include "console/live/BuildConsolePacket.h"
#include "console/live/CAcquisizioneTh.h"
#include "console/live/MessageList.h"
#include "console/live/PacchettoCons.h"
#include "platform/FormatSettings.h"
#include "platform/files/Files.h"
#include "platform/ui/UiBridge.h"
#include "tests/support/TempFolder.h"
#include "tools/ecusim/ConsoleOptions.h"
#include "tools/ecusim/ConsoleSim.h"
#include "tools/ecusim/DeviceStreamLayout.h"

#include <gtest/gtest.h>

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

// A window thread of its own: work handed over from other threads runs there, one piece at a
// time, while the caller waits.
class ThreadBridge : public UiBridge {
public:
    ThreadBridge() : thread_([this] { Serve(); }) {}
    ~ThreadBridge() override {
        {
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
        Job job{&work, false, nullptr};
        std::unique_lock guard(lock_);
        jobs_.push_back(&job);
        wake_.notify_all();
        done_.wait(guard, [&] { return job.done; });
        if (job.failure)
            std::rethrow_exception(job.failure);
    }

    std::thread::id Id() const { return thread_.get_id(); }

private:
    struct Job {
        const std::function<void()>* work;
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
                (*job->work)();
            } catch (...) {
                job->failure = std::current_exception();
            }
            guard.lock();
            job->done = true;
            done_.notify_all();
        }
    }

    std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<Job*> jobs_;
    bool quit_ = false;
    std::thread thread_;
};

// Remembers what the worker did to the window, and checks that it did it in the window thread.
class RecordingControls : public ConsoleControls {
public:
    struct Box {
        std::string text;
        std::string caption;
    };

    explicit RecordingControls(const ThreadBridge& bridge) : bridge_(bridge) {}

    void ShowButton(SpeedButton button, bool shown) override {
        Lock guard = Enter();
        buttons_[button] = shown;
    }
    void EnableItem(MenuItem item, bool enabled) override {
        Lock guard = Enter();
        items_[item] = enabled;
    }
    void SetStatusText(int panel, const std::string& text) override {
        std::function<void(int, const std::string&)> hook;
        {
            Lock guard = Enter();
            panels_[panel].push_back(text);
            hook = onStatus;
        }
        if (hook)
            hook(panel, text);
    }
    void SetValueText(int n, const std::string& text) override {
        Lock guard = Enter();
        values_.push_back({n, text});
    }
    void ShowError(const std::string& text, const std::string& caption) override {
        Lock guard = Enter();
        boxes_.push_back({text, caption});
    }

    // Runs in the window thread after each status text, while the worker waits for it.
    std::function<void(int, const std::string&)> onStatus;

    bool Shown(SpeedButton b) const {
        std::lock_guard guard(lock_);
        auto at = buttons_.find(b);
        return at != buttons_.end() && at->second;
    }
    bool Enabled(MenuItem i) const {
        std::lock_guard guard(lock_);
        auto at = items_.find(i);
        return at != items_.end() && at->second;
    }
    std::vector<std::string> Panel(int panel) const {
        std::lock_guard guard(lock_);
        auto at = panels_.find(panel);
        return at == panels_.end() ? std::vector<std::string>{} : at->second;
    }
    std::string LastPanel(int panel) const {
        auto all = Panel(panel);
        return all.empty() ? std::string("<never set>") : all.back();
    }
    std::vector<std::pair<int, std::string>> Values() const {
        std::lock_guard guard(lock_);
        return values_;
    }
    std::vector<Box> Boxes() const {
        std::lock_guard guard(lock_);
        return boxes_;
    }
    int OffThreadCalls() const { return offThread_; }

private:
    using Lock = std::unique_lock<std::mutex>;
    Lock Enter() {
        if (std::this_thread::get_id() != bridge_.Id())
            ++offThread_;
        return Lock(lock_);
    }

    const ThreadBridge& bridge_;
    mutable std::mutex lock_;
    std::map<SpeedButton, bool> buttons_;
    std::map<MenuItem, bool> items_;
    std::map<int, std::vector<std::string>> panels_;
    std::vector<std::pair<int, std::string>> values_;
    std::vector<Box> boxes_;
    std::atomic<int> offThread_{0};
};

// The main window's 100 ms timer, run faster so that the handshake's pacing costs little.
class Ticker {
public:
    explicit Ticker(AcquisizioneTh::Ticks& ticks) : ticks_(ticks), thread_([this] { Run(); }) {}
    ~Ticker() {
        quit_ = true;
        thread_.join();
    }
    void Pause(bool paused) { paused_ = paused; }

private:
    void Run() {
        while (!quit_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (!paused_)
                ++ticks_;
        }
    }
    AcquisizioneTh::Ticks& ticks_;
    std::atomic<bool> quit_{false};
    std::atomic<bool> paused_{false};
    std::thread thread_;
};

inline bool WaitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + limit;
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
    if (out.find_first_not_of("-0,.") == std::string::npos && out[0] == '-')
        out.erase(0, 1);
    return out;
}

// Everything a console run needs: the ECU stand-in on a pseudo-terminal with the sample
// device's stream, the sample packet, the window thread, the recording controls, the timers
// and a start folder of its own.
class AcquisitionRig : public ::testing::Test {
protected:
    void SetUp() override {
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
        worker_ = std::make_unique<AcquisizioneTh>(
            start_.Path(), messages_, deviceFile, averageTicks_, ticks_, *packet_, controls_,
            Settings(), bridge_, [this] { endedByError_ = true; });
        ticks_ = 0;
        averageTicks_ = 0;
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

    // The idle state the destructor leaves.
    void ExpectIdleControls() {
        using B = ConsoleControls::SpeedButton;
        using I = ConsoleControls::MenuItem;
        EXPECT_TRUE(controls_.Shown(B::AvviaConsole));
        EXPECT_FALSE(controls_.Shown(B::FermaConsole));
        EXPECT_FALSE(controls_.Shown(B::AvviaAcquisizione));
        EXPECT_FALSE(controls_.Shown(B::FermaAcquisizione));
        EXPECT_TRUE(controls_.Enabled(I::AvviaConsole));
        EXPECT_FALSE(controls_.Enabled(I::FermaConsole));
        EXPECT_FALSE(controls_.Enabled(I::DataLogger));
        EXPECT_EQ(controls_.LastPanel(0), "M37 M27:");
        EXPECT_EQ(controls_.LastPanel(1), "M28:");
        EXPECT_EQ(controls_.LastPanel(2), "M29:");
        EXPECT_EQ(controls_.LastPanel(3), "M36");
        EXPECT_EQ(controls_.OffThreadCalls(), 0);
    }

    // The last value text of every shown position is empty.
    void ExpectBlankValues() {
        std::map<int, std::string> last;
        for (const auto& [n, text] : controls_.Values())
            last[n] = text;
        EXPECT_EQ(static_cast<int>(last.size()), ShownCount());
        for (const auto& [n, text] : last)
            EXPECT_EQ(text, "") << "value box " << n;
    }

    TempFolder start_;
    std::string previousFolder_;
    char previousSeparator_ = '.';
    MessageList messages_ = NumberedMessages();
    std::unique_ptr<PacchettoCons> packet_;
    std::unique_ptr<ConsoleSim> sim_;
    ThreadBridge bridge_;
    RecordingControls controls_{bridge_};
    AcquisizioneTh::Ticks ticks_{0};
    AcquisizioneTh::Ticks averageTicks_{0};
    std::unique_ptr<Ticker> ticker_;
    std::atomic<bool> endedByError_{false};
    std::unique_ptr<AcquisizioneTh> worker_;
};
