#pragma once

#include "console/link/SerialSettings.h"
#include "console/live/ConsoleControls.h"
#include "console/live/MessageList.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class ComPort;
class MyFile;
class PacchettoCons;
class UiBridge;

// The worker that runs the live console: checks the ECU and its console code, starts the data
// stream, decodes every accepted frame into the console packet, refreshes the viewer and the
// status bar, records the data logger files, and stops the stream again.
//
// Every change of a control and every decoding into the packet runs through the UiBridge.
// The owner creates it, zeroes the tick counters, then calls Start. To stop it the owner calls
// RequestStop and keeps serving the window thread until IsFinished, then destroys it. A run
// that ends on an error calls `endedByError` from the worker as its very last step; the owner
// then destroys it the same way. The destructor must not run while the worker still waits for
// the window thread.
class AcquisizioneTh {
public:
    using Ticks = std::atomic<std::uint32_t>;

    // Makes DatiCons under the start folder the current folder (created when it cannot be
    // entered), unless the start folder is itself called DatiCons.
    AcquisizioneTh(std::string startFolder, const MessageList& messages, std::string deviceFile,
                   Ticks& averageTickCount, Ticks& tickCount, PacchettoCons& packet,
                   ConsoleControls& controls, SerialSettings settings, UiBridge& ui,
                   std::function<void()> endedByError = {});
    // Puts the console controls and status bar back to idle, closes the logger files and
    // makes the start folder current again.
    ~AcquisizioneTh();
    AcquisizioneTh(const AcquisizioneTh&) = delete;
    AcquisizioneTh& operator=(const AcquisizioneTh&) = delete;

    void Start();
    // A request made before the stream has started is kept and served once it has.
    void RequestStop();
    bool IsFinished() const { return finished_; }
    // The data logger records while logging is on and the stream runs.
    void SetLogging(bool on) { loggingRequested_ = on; }
    // The worker holds at its next safe point (before a window call, between frames).
    void Suspend();
    void Resume();

    // Frames with a wrong checksum so far.
    int ChecksumErrors() const { return checksumErrors_; }

    // The console code in a device file name "..._<code>$...", when it has 8 characters.
    static std::string ConsoleCodeOfFile(const std::string& path);

    static constexpr int kBufferSize = 1024;
    // A data frame is ':' + 2 * byte size digits + checksum, and must fit the receive buffer.
    static constexpr int kMaxByteSize = (kBufferSize - 2) / 2;
    static constexpr int kStopAttempts = 50;

private:
    class Failure;

    void Run();
    void Handshake();
    void Stream();
    void StopStream();
    bool TakeFrame();
    void RefreshViewer();
    void BlankValues();
    void EndWithError(const std::string& text);

    void LoggerStep();
    void StartRecording(std::uint32_t tick);
    void ContinueRecording(std::uint32_t tick);
    void StopRecording();
    // False when the line did not go in: the recording has stopped then.
    bool AverageStep(std::uint32_t tick);
    bool Record(MyFile& file, const std::string& path, const std::string& line);
    void ShowRecordingStatus(std::uint32_t tick);
    void CloseFiles();

    void EnterDataFolder();
    void WaitPastMark(std::uint32_t& mark);
    void SafePoint();
    void Ui(const std::function<void()>& work);
    const std::string& Text(int n) const { return messages_.At(n); }
    bool Running() const { return streaming_ && !stopRequested_; }

    const std::string startFolder_;
    // A copy: the window may load another language while the worker runs.
    const MessageList messages_;
    const std::string deviceFile_;
    Ticks& averageTickCount_;
    Ticks& tickCount_;
    PacchettoCons& packet_;
    ConsoleControls& controls_;
    const SerialSettings settings_;
    UiBridge& ui_;
    std::function<void()> endedByError_;

    std::unique_ptr<ComPort> port_;
    std::array<char, kBufferSize> command_{};
    std::array<char, kBufferSize> receive_{};
    std::atomic<int> checksumErrors_{0};
    int frameCount_ = 0;

    std::atomic<bool> streaming_{false};
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> finished_{false};
    std::atomic<bool> loggingRequested_{false};
    bool loggingActive_ = false;

    std::string tutPath_;
    std::string medPath_;
    std::unique_ptr<MyFile> tutFile_;
    std::unique_ptr<MyFile> medFile_;
    std::unique_ptr<PacchettoCons> averaged_;
    std::uint32_t periodMark_ = 0;
    int samples_ = 0;

    std::mutex suspendLock_;
    std::condition_variable resumed_;
    bool suspended_ = false;

    std::thread thread_;
};
