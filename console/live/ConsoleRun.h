#pragma once

#include "console/link/SerialSettings.h"
#include "console/live/CAcquisizioneTh.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace platform {
class UiBridge;
}

namespace console {

class MessageList;
class PacchettoCons;
class RunReport;

// One console run at a time, for the window and the commands alike: the acquisition worker,
// the clock of its two 100 ms tick counters, the stop and the wait for it, the hold while a
// dialog is open, and the worker's end. Its owner hears the run through `report`, every call in
// the window thread of `ui`; every call of the owner comes from that thread too.
class ConsoleRun {
public:
    using Ticks = AcquisizioneTh::Ticks;
    static constexpr std::chrono::milliseconds kTick{100};

    struct Setup {
        // The data logger writes into the data folder of this folder.
        std::string startFolder;
        std::string deviceFile;
        SerialSettings serial;
        // Recordings go into this folder itself; empty: the data folder.
        std::string recordInto;
        // The data logger records from the first frame.
        bool logging = false;
    };

    // Holds the run's worker at its next safe point while it lives; the worker goes on
    // afterwards when it is still the run's.
    class Hold {
    public:
        Hold(Hold&& other) noexcept;
        Hold& operator=(Hold&&) = delete;
        ~Hold();

    private:
        friend class ConsoleRun;
        Hold(ConsoleRun* run, unsigned generation) : run_(run), generation_(generation) {}
        ConsoleRun* run_;
        unsigned generation_;
    };

    ConsoleRun(RunReport& report, platform::UiBridge& ui);
    // Stops a run that is still going, and waits for it.
    ~ConsoleRun();
    ConsoleRun(const ConsoleRun&) = delete;
    ConsoleRun& operator=(const ConsoleRun&) = delete;

    // Zeroes the tick counters, starts their clock and then the worker on `packet`, with the
    // texts of `messages` as they are now. Nothing while a run exists.
    void Start(const Setup& setup, const MessageList& messages, PacchettoCons& packet);
    // A run exists: going, or over and not yet gone. One that ends by itself goes as soon as
    // the window thread serves its end.
    bool Running() const { return worker_ != nullptr; }
    void SetLogging(bool on);
    // Asks the run to stop; it goes once it has.
    void RequestStop();
    // Asks the run to stop and serves the window thread until it is over; it is gone then.
    void Stop();
    // A hold on the worker; none without a run.
    [[nodiscard]] Hold Suspend();

    std::uint32_t TickCount() const { return tickCount_; }
    std::uint32_t AverageTickCount() const { return averageTickCount_; }

private:
    // The worker's end, served in the window thread.
    void Ended(unsigned generation);
    void Release();
    void StartClock();
    void StopClock();

    RunReport& report_;
    platform::UiBridge& ui_;
    Ticks tickCount_{0};
    Ticks averageTickCount_{0};
    std::unique_ptr<AcquisizioneTh> worker_;
    unsigned generation_ = 0;
    // What a worker's end notice, served late, asks to find this object still there.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);

    std::thread clock_;
    std::mutex clockLock_;
    std::condition_variable clockWake_;
    bool clockQuit_ = false;
};

} // namespace console
