#include "console/live/ConsoleRun.h"

#include "platform/ui/UiBridge.h"

namespace console {

using namespace platform;

ConsoleRun::Hold::Hold(Hold&& other) noexcept : run_(other.run_), generation_(other.generation_) {
    other.run_ = nullptr;
}

ConsoleRun::Hold::~Hold() {
    if (run_ && run_->worker_ && run_->generation_ == generation_)
        run_->worker_->Resume();
}

ConsoleRun::ConsoleRun(RunReport& report, UiBridge& ui) : report_(report), ui_(ui) {}

ConsoleRun::~ConsoleRun() {
    Stop();
    alive_.reset();
}

void ConsoleRun::Start(const Setup& setup, const MessageList& messages, PacchettoCons& packet) {
    if (worker_)
        return;
    const unsigned generation = ++generation_;
    worker_ = std::make_unique<AcquisizioneTh>(setup.startFolder, messages, setup.deviceFile,
                                               averageTickCount_, tickCount_, packet, report_,
                                               setup.serial, ui_);
    if (!setup.recordInto.empty())
        worker_->RecordInto(setup.recordInto);
    worker_->SetLogging(setup.logging);
    // From the worker's thread, as its last step: the window thread takes the end from here.
    worker_->OnFinished([this, alive = std::weak_ptr<int>(alive_), generation] {
        ui_.Post([this, alive, generation] {
            if (alive.lock())
                Ended(generation);
        });
    });
    // The worker paces its first presence check from the tick count, so it starts at 0.
    tickCount_ = 0;
    averageTickCount_ = 0;
    StartClock();
    worker_->Start();
}

void ConsoleRun::SetLogging(bool on) {
    if (worker_)
        worker_->SetLogging(on);
}

void ConsoleRun::RequestStop() {
    if (worker_)
        worker_->RequestStop();
}

void ConsoleRun::Stop() {
    if (!worker_)
        return;
    worker_->RequestStop();
    // The worker's window work runs in this thread: it is served while waiting. Its end may be
    // served meanwhile too, and the worker gone with it.
    ui_.ServeUntil([this] { return !worker_ || worker_->IsFinished(); });
    Release();
}

ConsoleRun::Hold ConsoleRun::Suspend() {
    if (!worker_)
        return Hold(nullptr, 0);
    worker_->Suspend();
    return Hold(this, generation_);
}

void ConsoleRun::Ended(unsigned generation) {
    if (worker_ && generation == generation_ && worker_->IsFinished())
        Release();
}

void ConsoleRun::Release() {
    // The worker's destructor reports the run stopped.
    worker_.reset();
    StopClock();
}

void ConsoleRun::StartClock() {
    StopClock();
    clockQuit_ = false;
    clock_ = std::thread([this] {
        std::unique_lock guard(clockLock_);
        auto next = std::chrono::steady_clock::now() + kTick;
        while (!clockWake_.wait_until(guard, next, [this] { return clockQuit_; })) {
            ++tickCount_;
            ++averageTickCount_;
            next += kTick;
        }
    });
}

void ConsoleRun::StopClock() {
    if (!clock_.joinable())
        return;
    {
        std::lock_guard guard(clockLock_);
        clockQuit_ = true;
    }
    clockWake_.notify_all();
    clock_.join();
}

} // namespace console
