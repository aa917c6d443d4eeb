#pragma once

#include "console/live/RunReport.h"
#include "platform/ui/UiBridge.h"

#include <QJsonArray>
#include <QJsonObject>

#include <chrono>
#include <iosfwd>
#include <mutex>
#include <optional>
#include <string>

namespace console {

class AcquisizioneTh;
class PacchettoCons;

// A console run without a window: it keeps the stream going for a time or until a stop signal,
// prints the decoded values of each frame (live) or lets the data logger record them (record),
// and keeps what a command reports afterwards.
class HeadlessRun : public RunReport {
public:
    enum class Mode { Live, Record };

    struct Outcome {
        int framesAccepted = 0;
        int badChecksums = 0;
        std::string tutPath;
        std::string medPath;
        // The run's error, as its report gave it; none when it ended as asked.
        std::optional<int> errorMessage;
        std::string errorDetail;
        // The recording stopped on a file: its path and the system's error number.
        std::string failedPath;
        int failedError = 0;
        bool stoppedBySignal = false;
        // The output could not be written any more.
        bool outputLost = false;
    };

    HeadlessRun(Mode mode, const PacchettoCons& packet, bool json, std::ostream& out);

    // The quantities: names, units, decimals, min and max.
    QJsonArray QuantitiesJson() const;

    // Starts the run, advances its tick counters every 100 ms, and asks it to stop once the
    // stream has run `seconds` or a stop signal came; then waits until it is over.
    Outcome Run(AcquisizioneTh& run, std::atomic<std::uint32_t>& tickCount,
                std::atomic<std::uint32_t>& averageTickCount, std::optional<double> seconds);

    // Runs the worker's calls in its own thread, one at a time.
    class Bridge : public platform::UiBridge {
    public:
        void Call(const std::function<void()>& work) override;
        std::mutex& Lock() { return lock_; }

    private:
        std::mutex lock_;
    };
    Bridge& UiBridge() { return bridge_; }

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
    void Error(int message, const std::string& detail) override;
    void Stopped() override {}

private:
    void PrintFrame();

    const Mode mode_;
    const PacchettoCons& packet_;
    const bool json_;
    std::ostream& out_;
    Bridge bridge_;
    Outcome outcome_;
    std::optional<std::chrono::steady_clock::time_point> streamingSince_;
    std::string line_;
    bool failed_ = false;
};

} // namespace console
