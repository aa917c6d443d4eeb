#include "console/live/CAcquisizioneTh.h"

#include "console/live/ConsoleDevice.h"
#include "console/live/PacchettoCons.h"
#include "console/live/RunReport.h"
#include "console/live/ValueText.h"
#include "console/messages/PortOpenDetail.h"
#include "platform/files/Files.h"
#include "platform/ui/UiBridge.h"

#include <exception>
#include <vector>

namespace console {

using namespace platform;

namespace {

constexpr int kRefreshEvery = 15;

} // namespace

AcquisizioneTh::AcquisizioneTh(std::string startFolder, const MessageList& messages,
                               std::string deviceFile, Ticks& averageTickCount, Ticks& tickCount,
                               PacchettoCons& packet, RunReport& report, SerialSettings settings,
                               UiBridge& ui, std::function<void()> endedByError)
    : messages_(messages), deviceFile_(std::move(deviceFile)), averageTickCount_(averageTickCount),
      packet_(packet), report_(report), ui_(ui), endedByError_(std::move(endedByError)),
      engine_(std::move(settings), tickCount), logger_(std::move(startFolder)) {}

AcquisizioneTh::~AcquisizioneTh() {
    if (thread_.joinable()) {
        RequestStop();
        Resume();
        thread_.join();
    }
    logger_.Stop();
    ui_.Call([this] { report_.Stopped(); });
}

void AcquisizioneTh::Start() {
    if (!thread_.joinable() && !finished_)
        thread_ = std::thread([this] { Run(); });
}

void AcquisizioneTh::RequestStop() {
    stopRequested_ = true;
}

void AcquisizioneTh::Suspend() {
    std::lock_guard guard(suspendLock_);
    suspended_ = true;
}

void AcquisizioneTh::Resume() {
    {
        std::lock_guard guard(suspendLock_);
        suspended_ = false;
    }
    resumed_.notify_all();
}

void AcquisizioneTh::SafePoint() {
    std::unique_lock guard(suspendLock_);
    resumed_.wait(guard, [this] { return !suspended_; });
}

void AcquisizioneTh::Ui(const std::function<void()>& work) {
    SafePoint();
    ui_.Call(work);
}

std::string AcquisizioneTh::ConsoleCodeOfFile(const std::string& path) {
    return ConsoleDevice::CodeOfFileName(path);
}

void AcquisizioneTh::Run() {
    try {
        try {
            Ui([this] { report_.Identifying(); });
            engine_.Start(ConsoleCodeOfFile(deviceFile_), packet_.ByteSize());
            Stream();
            Ui([this] { report_.Stopping(); });
            engine_.Stop();
        } catch (const StreamFailure& failure) {
            std::string detail = failure.Detail();
            if (const std::string port = PortOpenDetail(failure.PortError(), messages_);
                !port.empty())
                detail += "\n" + port;
            EndWithError({failure.Message(), detail});
            return;
        }
        Blank();
        engine_.Close();
        finished_ = true;
    } catch (const std::exception& error) {
        // A quantity that cannot be shown or a text missing from the message file: end the
        // run as on a link error, with the error's own text.
        EndWithError({MessageFailure::kNoMessage, error.what()});
        return;
    }
    Finished();
}

void AcquisizioneTh::EndWithError(const MessageFailure& failure) {
    engine_.Close();
    try {
        try {
            Ui([&] { report_.Error(failure); });
        } catch (const std::exception& error) {
            // The message is not in the list: the box names that instead.
            if (!failure.HasMessage())
                throw;
            Ui([&] { report_.Error({MessageFailure::kNoMessage, error.what()}); });
        }
        Blank();
    } catch (const std::exception&) {
        // Nothing more can be shown; the owner must still learn that the run is over.
    }
    finished_ = true;
    if (endedByError_)
        endedByError_();
    Finished();
}

void AcquisizioneTh::Finished() {
    // Last of all: once the flag is seen or the notice came, the owner may destroy this
    // object; its destructor waits for these last steps of the thread to return.
    if (finishedNotice_)
        finishedNotice_();
}

void AcquisizioneTh::Stream() {
    streaming_ = true;
    checksumErrors_ = 0;
    frameCount_ = 0;
    Ui([this] { report_.Streaming(); });
    while (Running()) {
        SafePoint();
        TakeFrame();
    }
}

void AcquisizioneTh::TakeFrame() {
    switch (engine_.Take(stopRequested_)) {
    case StreamEngine::Frame::None:
        return;
    case StreamEngine::Frame::BadChecksum: {
        // Told even when the stop came while the frame was read: the count is of every frame
        // read, the last one too.
        const int count = ++checksumErrors_;
        Ui([&] { report_.BadChecksums(count); });
        return;
    }
    case StreamEngine::Frame::Accepted:
        break;
    }
    const int count = ++frameCount_;
    const bool refresh = count % kRefreshEvery == 0;
    // Captured by value: small enough for the call to need no allocation.
    Ui([this, count, refresh] {
        packet_.DecodeFrame(engine_.Digits());
        report_.FramesAccepted(count);
        if (refresh)
            RefreshViewer();
    });
    LoggerStep();
}

void AcquisizioneTh::RefreshViewer() {
    std::vector<std::string> texts;
    try {
        for (int i = 0; i < packet_.QuantityCount(); ++i)
            if (packet_.IsShown(i))
                texts.push_back(ValueText(packet_, i));
    } catch (const std::exception&) {
        // The values before the one that cannot be shown still reach the viewer.
        report_.Values(texts);
        throw;
    }
    report_.Values(texts);
}

void AcquisizioneTh::Blank() {
    Ui([this] {
        int shown = 0;
        for (int i = 0; i < packet_.QuantityCount(); ++i)
            shown += packet_.IsShown(i) ? 1 : 0;
        report_.Values(std::vector<std::string>(static_cast<std::size_t>(shown)));
    });
}

void AcquisizioneTh::LoggerStep() {
    // One reading per frame, so the period and the tick shown agree.
    const std::uint32_t tick = averageTickCount_;
    const bool requested = loggingRequested_;
    if (requested && !logger_.Recording())
        StartRecording(tick);
    else if (requested)
        ContinueRecording(tick);
    else if (logger_.Recording())
        StopRecording();
}

void AcquisizioneTh::StartRecording(std::uint32_t tick) {
    if (!logger_.Start(packet_, tick)) {
        RecordingFailed();
        return;
    }
    Ui([this] { report_.RecordingStarted(logger_.TutPath()); });
    shownTick_.reset();
    ShowTick(tick);
}

void AcquisizioneTh::ContinueRecording(std::uint32_t tick) {
    if (!logger_.Add(packet_, tick)) {
        RecordingFailed();
        return;
    }
    if (Running())
        ShowTick(tick);
}

void AcquisizioneTh::StopRecording() {
    logger_.Stop();
    Ui([this] { report_.RecordingStopped(); });
}

void AcquisizioneTh::RecordingFailed() {
    // Ended as if the user had stopped it; the stream itself goes on.
    loggingRequested_ = false;
    Ui([this] { report_.RecordingFailed(logger_.FailedPath(), logger_.Error()); });
}

void AcquisizioneTh::ShowTick(std::uint32_t tick) {
    if (shownTick_ == tick)
        return;
    shownTick_ = tick;
    Ui([tick, this] { report_.RecordingTick(tick); });
}

} // namespace console
