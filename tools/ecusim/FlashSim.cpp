#include "tools/ecusim/FlashSim.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <unistd.h>

namespace ecusim {

namespace {

// Start, 8 data bits, stop.
constexpr long kBitsPerByte = 10;
constexpr auto kIdleWait = std::chrono::milliseconds(1);
// What an FTDI-type chip sends at most in one USB packet: 64 bytes less its two status bytes.
constexpr std::size_t kAdapterPacket = 62;

} // namespace

// options_ is declared before ecu_, so the copy is taken before the argument is moved from.
FlashSim::FlashSim(FlashOptions options) : options_(options), ecu_(std::move(options)) {}

FlashSim::~FlashSim() {
    Stop();
    for (int& fd : wake_)
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
}

void FlashSim::Start() {
    if (!options_.logPath.empty() && !log_)
        log_ = std::make_unique<ByteLog>(options_.logPath);
    pty_ = std::make_unique<PtyPair>();
    if (wake_[0] < 0 && ::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("pipe failed");
    thread_ = std::thread([this] { Run(); });
}

void FlashSim::Stop() {
    if (thread_.joinable()) {
        stop_ = true;
        const char byte = 0;
        [[maybe_unused]] auto written = ::write(wake_[1], &byte, 1);
        thread_.join();
    }
}

// Ten bits at the ECU's current rate: at 9600 baud 10,000,000,000 / 9600 gives 1,041,666 ns. Zero
// makes every byte due at once.
SimClock::duration FlashSim::ByteTime() const {
    if (!options_.baudPace)
        return SimClock::duration::zero();
    return std::chrono::duration_cast<SimClock::duration>(
        std::chrono::nanoseconds(kBitsPerByte * 1'000'000'000LL / ecu_.WireRate()));
}

void FlashSim::Run() {
    // Wake-ups a few microseconds late, not the default fifty.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    const auto latency = std::chrono::milliseconds(options_.adapterLatencyMs);
    auto inFree = SimClock::now();
    auto outFree = SimClock::now();
    std::string answer;
    bool pullArmed = false;
    unsigned char buffer[4096];
    while (!stop_) {
        const int master = pty_->Master();
        if (master < 0)
            break;
        const bool open = pty_->SlaveOpen();
        auto now = SimClock::now();
        // Bytes already on the wire go on whether or not anyone listens; with nobody there
        // nothing else is due, so the loop sleeps until an opening or a stop.
        std::optional<SimClock::time_point> wake;
        const auto sooner = [&](SimClock::time_point at) {
            if (!wake || at < *wake)
                wake = at;
        };
        if (open)
            sooner(now + kIdleWait);
        if (!inbound_.empty())
            sooner(inbound_.front().due);
        if (!outbound_.empty())
            sooner(outbound_.front().due);
        if (open && !held_.empty())
            sooner(heldSince_ + latency);
        timespec timeout{};
        if (wake) {
            const auto wait = std::max(SimClock::duration::zero(), *wake - now);
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
            timeout = {static_cast<time_t>(ns / 1'000'000'000), ns % 1'000'000'000};
        }
        pollfd fds[2] = {pty_->Waiting(POLLIN), {wake_[0], POLLIN, 0}};
        if (::ppoll(fds, 2, wake ? &timeout : nullptr, nullptr) < 0 && errno != EINTR)
            break;
        now = SimClock::now();
        if (pty_->Woke(fds[0]) && (fds[0].revents & POLLIN)) {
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
        if (pty_->SlaveOpen())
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
        if (pty_->SlaveOpen()) {
            Deliver(ready, now);
        } else {
            // Sent to a closed port: lost, as on a cable, so that the next opener does not
            // find it waiting.
            held_.clear();
        }
        const int closeAfter = options_.faults.closeAfter;
        if (closeAfter >= 0 && outbound_.empty() && held_.empty() &&
            ecu_.BlocksWritten() >= closeAfter)
            pullArmed = true;
    }
}

void FlashSim::Deliver(const std::string& bytes, SimClock::time_point now) {
    if (options_.adapterLatencyMs <= 0) {
        Write(bytes);
        return;
    }
    if (held_.empty())
        heldSince_ = now;
    held_ += bytes;
    // A full packet goes at once; what is left came last, so it waits from now.
    while (held_.size() >= kAdapterPacket) {
        Write(std::string_view(held_).substr(0, kAdapterPacket));
        held_.erase(0, kAdapterPacket);
        heldSince_ = now;
    }
    if (!held_.empty() &&
        now - heldSince_ >= std::chrono::milliseconds(options_.adapterLatencyMs)) {
        Write(held_);
        held_.clear();
    }
}

void FlashSim::Write(std::string_view bytes) {
    // A programmer that does not read loses what the full line buffer cannot take.
    for (std::size_t put = 0; put < bytes.size();) {
        const ssize_t n = ::write(pty_->Master(), bytes.data() + put, bytes.size() - put);
        if (n > 0) {
            if (log_)
                log_->Sent(SimClock::now(), bytes.substr(put, static_cast<std::size_t>(n)));
            put += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
}

} // namespace ecusim
