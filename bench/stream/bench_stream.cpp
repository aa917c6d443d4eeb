// Stream headroom: how many frames a second the acquisition worker accepts when the ECU
// stand-in streams the sample packet as fast as the pseudo-terminal takes it, against what a
// 115200-baud wire can carry for the same packet.

#include "console/config/Appcfg.h"
#include "console/live/BuildConsolePacket.h"
#include "console/live/CAcquisizioneTh.h"
#include "console/live/PacchettoCons.h"
#include "console/live/RunReport.h"
#include "console/messages/MessageList.h"
#include "platform/ui/UiBridge.h"
#include "tools/ecusim/ConsoleOptions.h"
#include "tools/ecusim/ConsoleSim.h"
#include "tools/ecusim/DeviceStreamLayout.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

using namespace console;
using namespace ecusim;
using namespace platform;

namespace {

using Clock = std::chrono::steady_clock;

// The window thread: work from the worker runs here while the worker waits.
class ThreadBridge : public UiBridge {
public:
    // The thread starts inside the constructor and goes straight into Serve, which uses the lock,
    // the condition variables and the queue.
    ThreadBridge() : thread_([this] { Serve(); }) {}
    // Shutdown drains the queue: Serve returns only when quit_ is set and jobs_ is empty, so work
    // posted before this point still runs before join returns.
    ~ThreadBridge() override {
        {
            std::lock_guard guard(lock_);
            quit_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    void Call(const std::function<void()>& work) override {
        // Work asked for by the window thread itself runs at once. Queued, it would wait for the
        // very thread that is blocked here.
        if (std::this_thread::get_id() == thread_.get_id()) {
            work();
            return;
        }
        // exchange returns false only the first time, so the CPU clock recorded is that of the
        // first outside thread to call in.
        if (!callerKnown_.exchange(true))
            pthread_getcpuclockid(pthread_self(), &callerClock_);
        // The job can live on this stack because the wait below ends only once Serve has set done
        // under the lock, after which Serve no longer touches it.
        Job job{&work, {}, false};
        std::unique_lock guard(lock_);
        jobs_.push_back(&job);
        wake_.notify_all();
        done_.wait(guard, [&] { return job.done; });
    }

    void Post(std::function<void()> work) override {
        std::lock_guard guard(lock_);
        // Nobody waits for a posted job, so it lives on the heap and Serve deletes it after
        // running it. Its null work pointer is what tells the two kinds apart.
        jobs_.push_back(new Job{nullptr, std::move(work), false});
        wake_.notify_all();
    }
    // From another thread: waits until `done` holds, asking again after each piece served.
    void ServeUntil(const std::function<bool()>& done) override {
        std::unique_lock guard(lock_);
        // The predicate is evaluated with lock_ held, so it must not use Call or Post on this
        // bridge from the waiting thread.
        done_.wait(guard, done);
    }

    // CPU seconds of the window thread and of the (one) thread that calls in.
    double OwnCpu() { return CpuSeconds(ClockOf(thread_)); }
    // Reads 0 until the first outside Call has identified the thread.
    double CallerCpu() const { return callerKnown_ ? CpuSeconds(callerClock_) : 0.0; }

private:
    static clockid_t ClockOf(std::thread& t) {
        clockid_t id{};
        pthread_getcpuclockid(t.native_handle(), &id);
        return id;
    }
    static double CpuSeconds(clockid_t id) {
        timespec ts{};
        clock_gettime(id, &ts);
        // Whole seconds plus nanoseconds: 2 s and 500000000 ns give 2.5.
        return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
    }

    // Exactly one of work and posted is used. work points to a function owned by the blocked
    // caller; posted holds its own copy for a caller that has moved on.
    struct Job {
        const std::function<void()>* work;
        std::function<void()> posted;
        bool done;
    };
    void Serve() {
        std::unique_lock guard(lock_);
        for (;;) {
            // Waking with an empty queue can only mean quit_, which makes the check below the exit
            // of the loop.
            wake_.wait(guard, [&] { return quit_ || !jobs_.empty(); });
            if (jobs_.empty())
                return;
            Job* job = jobs_.front();
            jobs_.pop_front();
            // The lock is released while the work runs, so that the work can post more and other
            // threads can queue theirs.
            guard.unlock();
            if (job->work)
                (*job->work)();
            else
                job->posted();
            guard.lock();
            if (job->work)
                job->done = true;
            else
                delete job;
            // Call and ServeUntil wait on the same condition variable with different predicates,
            // so all waiters must be woken to check their own.
            done_.notify_all();
        }
    }
    std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<Job*> jobs_;
    bool quit_ = false;
    std::atomic<bool> callerKnown_{false};
    clockid_t callerClock_{};
    // Declared last so that every member Serve touches is constructed before the thread starts.
    std::thread thread_;
};

// Counts the viewer refreshes (one every 15 accepted frames) and notes the stream start.
class CountingReport : public RunReport {
public:
    void Identifying() override {}
    void Streaming() override { streaming = true; }
    void BadChecksums(int) override {}
    void Values(const std::vector<std::string>& texts) override {
        if (!texts.empty() && !texts[0].empty())
            ++refreshes;
    }
    void RecordingStarted(const std::string&) override {}
    void RecordingTick(std::uint32_t) override {}
    void RecordingStopped() override {}
    void RecordingFailed(const std::string& path, int) override {
        std::fprintf(stderr, "recording failed: %s\n", path.c_str());
    }
    void Stopping() override {}
    void Error(const MessageFailure& failure) override {
        std::fprintf(stderr, "worker error: %d %s\n", failure.Message(), failure.Detail().c_str());
        failed = true;
    }
    void Stopped() override {}
    // These three are atomic because Measure polls them from its own thread while the reports come
    // in.
    std::atomic<long> refreshes{0};
    std::atomic<bool> streaming{false};
    std::atomic<bool> failed{false};
};

// The rates are per second of measured wall time; cpuPerFrame is in seconds.
struct Figures {
    double framesPerSecond;
    double wrongPerSecond;
    double sentPerSecond;
    // CPU time of the worker and the window thread per accepted frame.
    double cpuPerFrame;
};

Figures Measure(bool logging, double seconds) {
    const std::string device = std::string(DRAVINA_DATA_DIR) + "/CNS_DEMO0001$01.DCN";
    AppCfg document;
    document.Load(device);
    auto packet = BuildConsolePacket(document);

    ConsoleOptions options = ConsoleOptions::Parse({"--frame-interval", "0"});
    options.consoleCode = "DEMO0001";
    ConsoleSim sim(options, DeviceStreamLayout::Read(device));
    sim.Start();

    MessageList messages;
    for (int n = 0; n < 196; ++n)
        messages.Add("M" + std::to_string(n));
    // The process id keeps simultaneous runs apart. Both passes of one run get the same name, so
    // each removes the folder when it ends.
    const std::string start =
        (std::filesystem::temp_directory_path() / ("bench-stream-" + std::to_string(::getpid())))
            .string();
    std::filesystem::create_directories(start);

    AcquisizioneTh::Ticks ticks{0}, averageTicks{0};
    std::atomic<bool> quit{false};
    // Stands in for a periodic timer: both counters advance about every 100 ms, and keep doing so
    // until the worker's block below has ended.
    std::thread timer([&] {
        while (!quit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ++ticks;
            ++averageTicks;
        }
    });

    ThreadBridge bridge;
    CountingReport controls;
    SerialSettings settings;
    settings.portName = sim.SlavePath();
    settings.baudRate = 115200;
    Figures figures{0, 0, 0, 0};
    {
        // The inner block destroys the worker before the bridge, the report, the counters and the
        // folder it was given go away.
        AcquisizioneTh worker(start, messages, device, averageTicks, ticks, *packet, controls,
                              settings, bridge);
        worker.SetLogging(logging);
        worker.Start();
        // A reported error also ends this wait, which would otherwise go on forever if streaming
        // never began.
        while (!controls.streaming && !controls.failed)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Leaves the start-up out of the figures: the baselines are read after this pause.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const long refreshes0 = controls.refreshes;
        const int wrong0 = worker.ChecksumErrors();
        const int sent0 = sim.Ecu().StreamFramesSent();
        const double cpu0 = bridge.OwnCpu() + bridge.CallerCpu();
        const auto t0 = Clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        const long refreshes1 = controls.refreshes;
        const int wrong1 = worker.ChecksumErrors();
        const int sent1 = sim.Ecu().StreamFramesSent();
        const double cpu1 = bridge.OwnCpu() + bridge.CallerCpu();
        // Rates are divided by the time that really passed, since a sleep may last longer than
        // asked.
        const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
        // Accepted frames are inferred from refreshes, in steps of 15: 100 refreshes in the
        // interval count as 1500 frames.
        const double frames = 15.0 * static_cast<double>(refreshes1 - refreshes0);
        figures = {frames / elapsed, static_cast<double>(wrong1 - wrong0) / elapsed,
                   static_cast<double>(sent1 - sent0) / elapsed, (cpu1 - cpu0) / frames};
        worker.RequestStop();
        // The bridge is still serving here, so the worker can finish calls it makes while
        // stopping.
        while (!worker.IsFinished())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    quit = true;
    timer.join();
    std::filesystem::remove_all(start);
    return figures;
}

} // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    AppCfg document;
    document.Load(std::string(DRAVINA_DATA_DIR) + "/CNS_DEMO0001$01.DCN");
    const int frameBytes = 2 * BuildConsolePacket(document)->ByteSize() + 2;
    // Each byte takes ten bit times, its start and stop bits included. A 50-byte frame would need
    // 500 bits, so 115200 baud would carry 230.4 frames/s.
    const double wireFps = 115200.0 / (10.0 * frameBytes);

    std::printf("sample packet: %d bytes a frame; 115200 baud carries %.1f frames/s "
                "(%.3f ms a frame)\n",
                frameBytes, wireFps, 1000.0 / wireFps);
    // Each pass builds its own simulator, worker and bridge, so no counts or CPU time carry over
    // from logger off to logger on.
    for (const bool logging : {false, true}) {
        const Figures f = Measure(logging, seconds);
        // Microseconds a frame: 2000 frames/s give 500 us, which against a wire time of 4340 us is
        // about 11.5%.
        const double wallUs = 1e6 / f.framesPerSecond;
        const double cpuUs = 1e6 * f.cpuPerFrame;
        const double wireUs = 1e6 / wireFps;
        std::printf("logger %s: %.0f accepted frames/s (%.0fx the wire's %.1f), %.0f wrong/s, ECU "
                    "sent %.0f/s\n"
                    "  wall time a frame %.1f us = %.2f%% of its wire time; CPU time a frame "
                    "(worker + window thread) %.1f us = %.2f%%\n",
                    logging ? "on" : "off", f.framesPerSecond, f.framesPerSecond / wireFps, wireFps,
                    f.wrongPerSecond, f.sentPerSecond, wallUs, 100.0 * wallUs / wireUs, cpuUs,
                    100.0 * cpuUs / wireUs);
    }
    return 0;
}
