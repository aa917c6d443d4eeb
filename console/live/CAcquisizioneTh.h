#pragma once

#include "console/link/SerialSettings.h"
#include "console/live/DataLogger.h"
#include "console/live/StreamEngine.h"
#include "console/messages/MessageList.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace platform {
class UiBridge;
}

namespace console {

class PacchettoCons;
class RunReport;

// The worker that runs the live console: the stream engine checks the ECU and its console code
// and takes the frames, every accepted frame is decoded into the console packet and goes to the
// data logger, and the owner learns what happened through its RunReport.
//
// Every report and every decoding into the packet runs through the UiBridge. The owner creates
// it, zeroes the tick counters, then calls Start. To stop it the owner calls RequestStop and
// keeps serving the window thread until IsFinished, then destroys it. A run that ends on an
// error calls `endedByError` from the worker; the owner then destroys it the same way. At every
// end the finished notice comes from the worker as its very last step. The destructor must not
// run while the worker still waits for the window thread. ConsoleRun does all of this for the
// window and the commands.
class AcquisizioneTh {
public:
    using Ticks = StreamEngine::Ticks;

    // The data logger writes into the data folder of `startFolder` (DataLogger::DataFolder).
    AcquisizioneTh(std::string startFolder, const MessageList& messages, std::string deviceFile,
                   Ticks& averageTickCount, Ticks& tickCount, PacchettoCons& packet,
                   RunReport& report, SerialSettings settings, platform::UiBridge& ui,
                   std::function<void()> endedByError = {});
    // Closes the logger files and reports the run as stopped.
    ~AcquisizioneTh();
    AcquisizioneTh(const AcquisizioneTh&) = delete;
    AcquisizioneTh& operator=(const AcquisizioneTh&) = delete;

    void Start();
    // A request made before the stream has started is kept and served once it has.
    void RequestStop();
    bool IsFinished() const { return finished_; }
    // The data logger records while logging is on and the stream runs.
    void SetLogging(bool on) { loggingRequested_ = on; }
    // Before Start: recordings go into `folder` itself rather than the data folder.
    void RecordInto(std::string folder) { logger_.WriteInto(std::move(folder)); }
    // Before Start: called from the worker as its very last step, however the run ended.
    void OnFinished(std::function<void()> notice) { finishedNotice_ = std::move(notice); }
    // The worker holds at its next safe point (before a window call, between frames).
    void Suspend();
    void Resume();

    // Frames with a wrong checksum so far.
    int ChecksumErrors() const { return checksumErrors_; }

    // The console code in a device file name "..._<code>$...", when it has 8 characters.
    static std::string ConsoleCodeOfFile(const std::string& path);

    static constexpr int kBufferSize = StreamEngine::kBufferSize;
    static constexpr int kMaxByteSize = StreamEngine::kMaxByteSize;
    static constexpr int kStopAttempts = StreamEngine::kStopAttempts;

private:
    void Run();
    void Stream();
    void TakeFrame();
    void RefreshViewer();
    void Blank();
    void EndWithError(const MessageFailure& failure);
    void Finished();

    void LoggerStep();
    void StartRecording(std::uint32_t tick);
    void ContinueRecording(std::uint32_t tick);
    void StopRecording();
    void RecordingFailed();
    void ShowTick(std::uint32_t tick);

    void SafePoint();
    void Ui(const std::function<void()>& work);
    bool Running() const { return streaming_ && !stopRequested_; }

    // A copy: the window may load another language while the worker runs.
    const MessageList messages_;
    const std::string deviceFile_;
    Ticks& averageTickCount_;
    PacchettoCons& packet_;
    RunReport& report_;
    platform::UiBridge& ui_;
    std::function<void()> endedByError_;
    std::function<void()> finishedNotice_;

    StreamEngine engine_;
    DataLogger logger_;
    std::atomic<int> checksumErrors_{0};
    int frameCount_ = 0;
    // The tick the window shows for the recording, so that it is told only of a change.
    std::optional<std::uint32_t> shownTick_;

    std::atomic<bool> streaming_{false};
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> finished_{false};
    std::atomic<bool> loggingRequested_{false};

    std::mutex suspendLock_;
    std::condition_variable resumed_;
    bool suspended_ = false;

    std::thread thread_;
};

} // namespace console
