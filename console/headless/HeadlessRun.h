#pragma once

#include "console/live/ConsoleRun.h"
#include "console/live/LoopBridge.h"
#include "console/live/RunReport.h"

#include <QJsonArray>

#include <chrono>
#include <iosfwd>
#include <optional>
#include <string>

namespace console {

class JsonStream;
class MessageList;
class PacchettoCons;

// A console run without a window: it keeps the stream going for a time or until a stop signal,
// prints the decoded values of each frame (live) or lets the data logger record them (record),
// and keeps what a command reports afterwards. The run's calls come into the thread that made
// it, which serves them while it waits.
class HeadlessRun : public RunReport {
public:
    enum class Mode { Live, Record };

    struct Outcome {
        int framesAccepted = 0;
        int badChecksums = 0;
        std::string tutPath;
        std::string medPath;
        // The run's error, as its report gave it; none when it ended as asked.
        std::optional<MessageFailure> error;
        // The recording stopped on a file: its path and the system's error number.
        std::string failedPath;
        int failedError = 0;
        bool stoppedBySignal = false;
        // The output could not be written any more.
        bool outputLost = false;
    };

    // Live frames go to `out` as lines of text, or into `frames` when it is given.
    HeadlessRun(Mode mode, const PacchettoCons& packet, std::ostream& out, JsonStream* frames);

    // The packet's quantities: names, units, decimals, min and max.
    static QJsonArray QuantitiesJson(const PacchettoCons& packet);

    // Runs the console on `packet` and asks it to stop once the stream has run `seconds` or a
    // stop signal came; then waits until it is over.
    Outcome Run(const ConsoleRun::Setup& setup, const MessageList& messages, PacchettoCons& packet,
                std::optional<double> seconds);

    void Identifying() override {}
    void Streaming() override;
    void BadChecksums(int count) override;
    void FramesAccepted(int count) override;
    void Values(const std::vector<std::string>&) override {}
    void RecordingStarted(const std::string& tutPath) override;
    void RecordingTick(std::uint32_t) override {}
    void RecordingStopped() override {}
    void RecordingFailed(const std::string& path, int error) override;
    void Stopping() override {}
    void Error(const MessageFailure& failure) override;
    void Stopped() override {}

private:
    void PrintFrame();

    const Mode mode_;
    const PacchettoCons& packet_;
    std::ostream& out_;
    JsonStream* frames_;
    Outcome outcome_;
    std::optional<std::chrono::steady_clock::time_point> streamingSince_;
    std::string line_;
    bool failed_ = false;
    LoopBridge bridge_;
    ConsoleRun run_{*this, bridge_};
};

} // namespace console
