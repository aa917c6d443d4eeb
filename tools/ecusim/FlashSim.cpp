#include "tools/ecusim/FlashSim.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace ecusim {

namespace {

// Start, 8 data bits, stop.
constexpr long kBitsPerByte = 10;
constexpr auto kIdleWait = std::chrono::milliseconds(1);

} // namespace

FlashSim::FlashSim(FlashOptions options) : options_(options), ecu_(std::move(options)) {}

FlashSim::~FlashSim() {
    Stop();
}

void FlashSim::Start() {
    if (!options_.logPath.empty() && !log_)
        log_ = std::make_unique<ByteLog>(options_.logPath);
    pty_ = std::make_unique<PtyPair>();
    thread_ = std::thread([this] { Run(); });
}

void FlashSim::Stop() {
    if (thread_.joinable()) {
        stop_ = true;
        thread_.join();
    }
}

SimClock::duration FlashSim::ByteTime() const {
    if (!options_.baudPace)
        return SimClock::duration::zero();
    return std::chrono::duration_cast<SimClock::duration>(
        std::chrono::nanoseconds(kBitsPerByte * 1'000'000'000LL / ecu_.WireRate()));
}

void FlashSim::Run() {
    // Wake-ups a few microseconds late, not the default fifty.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    const int master = pty_->Master();
    auto inFree = SimClock::now();
    auto outFree = SimClock::now();
    std::string answer;
    bool pullArmed = false;
    unsigned char buffer[4096];
    while (!stop_) {
        auto now = SimClock::now();
        auto wake = now + kIdleWait;
        if (!inbound_.empty())
            wake = std::min(wake, inbound_.front().due);
        if (!outbound_.empty())
            wake = std::min(wake, outbound_.front().due);
        const auto wait = std::max(SimClock::duration::zero(), wake - now);
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
        timespec timeout{static_cast<time_t>(ns / 1'000'000'000), ns % 1'000'000'000};
        pollfd p{master, POLLIN, 0};
        if (::ppoll(&p, 1, &timeout, nullptr) < 0 && errno != EINTR)
            break;
        now = SimClock::now();
        if (p.revents & POLLIN) {
            const ssize_t got = ::read(master, buffer, sizeof buffer);
            if (got > 0 && pullArmed) {
                // Like a cable pulled out once the last answer was out: what the programmer
                // sends next finds the line gone.
                pty_->CloseMaster();
                break;
            }
            if (got > 0) {
                received_ += static_cast<std::size_t>(got);
                if (log_)
                    log_->Received(now, {reinterpret_cast<const char*>(buffer),
                                         static_cast<std::size_t>(got)});
            }
            const auto byteTime = ByteTime();
            for (ssize_t i = 0; i < got; ++i) {
                inFree = std::max(inFree, now) + byteTime;
                inbound_.push_back({inFree, buffer[i]});
            }
        }
        // Bytes that have come off the wire reach the ECU in order.
        while (!inbound_.empty() && inbound_.front().due <= now) {
            ecu_.OnByte(inbound_.front().byte, now, answer);
            inbound_.pop_front();
        }
        ecu_.OnTick(now, answer);
        if (!answer.empty()) {
            const auto byteTime = ByteTime();
            for (char c : answer) {
                outFree = std::max(outFree, now) + byteTime;
                outbound_.push_back({outFree, static_cast<std::uint8_t>(c)});
            }
            answer.clear();
        }
        std::string ready;
        while (!outbound_.empty() && outbound_.front().due <= now) {
            ready += static_cast<char>(outbound_.front().byte);
            outbound_.pop_front();
        }
        // A programmer that does not read loses what the full line buffer cannot take.
        for (std::size_t put = 0; put < ready.size();) {
            const ssize_t n = ::write(master, ready.data() + put, ready.size() - put);
            if (n > 0) {
                if (log_)
                    log_->Sent(SimClock::now(),
                               std::string_view(ready).substr(put, static_cast<std::size_t>(n)));
                put += static_cast<std::size_t>(n);
            } else if (n < 0 && errno == EINTR)
                continue;
            else
                break;
        }
        const int closeAfter = options_.faults.closeAfter;
        if (closeAfter >= 0 && outbound_.empty() && ecu_.BlocksWritten() >= closeAfter)
            pullArmed = true;
    }
}

} // namespace ecusim
