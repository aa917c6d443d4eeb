/*
 * Runs one acquisition without a window and gathers what there is to report about it. Run starts
 * it and polls every 100 ms, while the reports arrive through the RunReport overrides, which print
 * live frames and fill outcome_. Those overrides take no lock themselves: they count on coming
 * through Bridge::Call, whose mutex Run also holds when it looks at the shared state. A stop
 * signal, lost output, a failed recording or the elapsed time all lead to one RequestStop.
 */
#include "console/headless/HeadlessRun.h"

#include "console/live/CAcquisizioneTh.h"
#include "console/live/PacchettoCons.h"
#include "console/live/ValueText.h"
#include "console/live/Variabile.h"
#include "console/trend/NameAndUnit.h"

#include <QJsonDocument>
#include <QJsonValue>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <ostream>
#include <thread>

namespace console {

using namespace platform;

namespace {

volatile std::sig_atomic_t stopSignal = 0;

void OnStopSignal(int) {
    stopSignal = 1;
    // A second signal ends the program at once, should the ECU never let go.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

QString Q(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Scales, rounds and scales back: 3.14159 with 2 decimals becomes 314.159, then 314, then 3.14.
// When the scaling overflows, the unrounded value is returned instead of infinity.
double Rounded(long double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    const double rounded = std::round(static_cast<double>(value) * scale) / scale;
    return std::isfinite(rounded) ? rounded : static_cast<double>(value);
}

} // namespace

// The mutex is not recursive, so the work must not come back through Call or take Lock() itself.
void HeadlessRun::Bridge::Call(const std::function<void()>& work) {
    std::lock_guard guard(lock_);
    work();
}

HeadlessRun::HeadlessRun(Mode mode, const PacchettoCons& packet, bool json, std::ostream& out)
    : mode_(mode), packet_(packet), json_(json), out_(out) {}

QJsonArray HeadlessRun::QuantitiesJson() const {
    QJsonArray quantities;
    for (int i = 0; i < packet_.QuantityCount(); ++i) {
        const Variabile* q = packet_.QuantityAt(i);
        quantities.append(QJsonObject{{"name", Q(q->Name())},
                                      {"unit", Q(NameAndUnit(q->Name()).unit)},
                                      {"decimals", packet_.DecimalsAt(i)},
                                      {"min", q->Min()},
                                      {"max", q->Max()}});
    }
    return quantities;
}

HeadlessRun::Outcome HeadlessRun::Run(AcquisizioneTh& run, std::atomic<std::uint32_t>& tickCount,
                                      std::atomic<std::uint32_t>& averageTickCount,
                                      std::optional<double> seconds) {
    stopSignal = 0;
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    // A reader that went away must not end the program before the ECU stops streaming.
    std::signal(SIGPIPE, SIG_IGN);

    constexpr auto kTick = std::chrono::milliseconds(100);
    if (mode_ == Mode::Record)
        run.SetLogging(true);
    run.Start();
    bool stopAsked = false;
    // Each tick is set against a running deadline, not a fresh 100 ms sleep, so a slow pass does
    // not push the later ones back.
    auto next = std::chrono::steady_clock::now() + kTick;
    while (!run.IsFinished()) {
        std::this_thread::sleep_until(next);
        next += kTick;
        ++tickCount;
        ++averageTickCount;
        // The stop is asked for once; after that the loop only keeps the counters going until the
        // run is finished.
        if (stopAsked)
            continue;
        bool stop = stopSignal != 0;
        {
            std::lock_guard guard(bridge_.Lock());
            outcome_.stoppedBySignal = stop;
            stop = stop || failed_;
            // The time counts from Streaming, not from Start, so the limit cannot strike while the
            // stream has yet to begin.
            if (seconds && streamingSince_ &&
                std::chrono::steady_clock::now() - *streamingSince_ >=
                    std::chrono::duration<double>(*seconds))
                stop = true;
        }
        if (stop) {
            run.RequestStop();
            stopAsked = true;
        }
    }
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    std::lock_guard guard(bridge_.Lock());
    return outcome_;
}

void HeadlessRun::Streaming() {
    streamingSince_ = std::chrono::steady_clock::now();
}

void HeadlessRun::BadChecksums(int count) {
    outcome_.badChecksums = count;
}

void HeadlessRun::FramesAccepted(int count) {
    outcome_.framesAccepted = count;
    if (mode_ == Mode::Live && !failed_)
        PrintFrame();
}

void HeadlessRun::PrintFrame() {
    const double t =
        std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                      streamingSince_.value_or(std::chrono::steady_clock::now()))
            .count();
    if (json_) {
        QJsonArray values;
        for (int i = 0; i < packet_.QuantityCount(); ++i)
            values.append(Rounded(packet_.QuantityAt(i)->Value(), packet_.DecimalsAt(i)));
        const QJsonObject frame{{"t", std::round(t * 1000) / 1000}, {"values", values}};
        // FramesAccepted has already stored the count: 1 gives a bare newline, 2 and up put a
        // comma before the frame, which separates the array's elements.
        out_ << (outcome_.framesAccepted > 1 ? ",\n" : "\n")
             << QJsonDocument(frame).toJson(QJsonDocument::Compact).toStdString();
    } else {
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "%.3f", t);
        line_.assign(stamp);
        for (int i = 0; i < packet_.QuantityCount(); ++i) {
            const auto [name, unit] = NameAndUnit(packet_.QuantityAt(i)->Name());
            line_.append(i == 0 ? "  " : "; ").append(name).append(": ");
            AppendValueText(packet_, i, line_);
            if (!unit.empty())
                line_.append(1, ' ').append(unit);
        }
        out_ << line_ << '\n';
    }
    out_.flush();
    // The flush brings a write error out now; failed_ then silences later frames and makes Run ask
    // for a stop at its next tick.
    if (!out_) {
        outcome_.outputLost = true;
        failed_ = true;
    }
}

// Trades the last four characters for the other extension, so run.tut gives run.med; the path must
// end in a dot and three letters.
void HeadlessRun::RecordingStarted(const std::string& tutPath) {
    outcome_.tutPath = tutPath;
    outcome_.medPath = tutPath.substr(0, tutPath.size() - 4) + ".med";
}

void HeadlessRun::RecordingFailed(const std::string& path, int error) {
    outcome_.failedPath = path;
    outcome_.failedError = error;
    failed_ = true;
}

// Leaves failed_ alone: the error is kept for the outcome but asks for no stop.
void HeadlessRun::Error(int message, const std::string& detail) {
    outcome_.errorMessage = message;
    outcome_.errorDetail = detail;
}

} // namespace console
