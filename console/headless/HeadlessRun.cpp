#include "console/headless/HeadlessRun.h"

#include "console/headless/JsonStream.h"
#include "console/live/PacchettoCons.h"
#include "console/live/ValueText.h"
#include "console/live/Variabile.h"
#include "console/trend/NameAndUnit.h"
#include "platform/qt/QtText.h"

#include <QJsonObject>
#include <QJsonValue>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <ostream>

namespace console {

using namespace platform;

namespace {

// How often the stop conditions are looked at while the run's calls are served.
constexpr auto kLookEvery = std::chrono::milliseconds(100);

volatile std::sig_atomic_t stopSignal = 0;

void OnStopSignal(int) {
    stopSignal = 1;
    // A second signal ends the program at once, should the ECU never let go.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGHUP, SIG_DFL);
}

} // namespace

HeadlessRun::HeadlessRun(Mode mode, const PacchettoCons& packet, std::ostream& out,
                         JsonStream* frames)
    : mode_(mode), packet_(packet), out_(out), frames_(frames) {}

QJsonArray HeadlessRun::QuantitiesJson(const PacchettoCons& packet) {
    QJsonArray quantities;
    for (int i = 0; i < packet.QuantityCount(); ++i) {
        const Variabile* q = packet.QuantityAt(i);
        quantities.append(QJsonObject{{"name", Q(q->Name())},
                                      {"unit", Q(NameAndUnit(q->Name()).unit)},
                                      {"decimals", packet.DecimalsAt(i)},
                                      {"min", q->Min()},
                                      {"max", q->Max()}});
    }
    return quantities;
}

HeadlessRun::Outcome HeadlessRun::Run(const ConsoleRun::Setup& setup, const MessageList& messages,
                                      PacchettoCons& packet, std::optional<double> seconds) {
    stopSignal = 0;
    // A login that drops (SIGHUP) stops the stream as Ctrl+C does.
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    std::signal(SIGHUP, OnStopSignal);
    // A reader that went away must not end the program before the ECU stops streaming.
    std::signal(SIGPIPE, SIG_IGN);

    run_.Start(setup, messages, packet);
    bool stopAsked = false;
    while (run_.Running()) {
        bridge_.ServeUntil([this] { return !run_.Running(); },
                           LoopBridge::Clock::now() + kLookEvery);
        if (stopAsked)
            continue;
        outcome_.stoppedBySignal = stopSignal != 0;
        bool stop = stopSignal != 0 || failed_;
        if (seconds && streamingSince_ &&
            std::chrono::steady_clock::now() - *streamingSince_ >=
                std::chrono::duration<double>(*seconds))
            stop = true;
        if (stop) {
            run_.RequestStop();
            stopAsked = true;
        }
    }
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGHUP, SIG_DFL);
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
    if (frames_) {
        // The numbers as the value boxes and the data logger show them, and beside them the
        // values before that rounding.
        QJsonArray values;
        QJsonArray unrounded;
        for (int i = 0; i < packet_.QuantityCount(); ++i) {
            values.append(ShownValue(packet_, i));
            unrounded.append(static_cast<double>(packet_.QuantityAt(i)->Value()));
        }
        frames_->Element(QJsonObject{
            {"t", std::round(t * 1000) / 1000}, {"values", values}, {"unrounded", unrounded}});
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

void HeadlessRun::Error(const MessageFailure& failure) {
    outcome_.error = failure;
}

} // namespace console
