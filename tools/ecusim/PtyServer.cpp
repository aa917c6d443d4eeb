#include "tools/ecusim/PtyServer.h"

#include "tools/ecusim/ByteLog.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace ecusim {

namespace {

// A line served for hours keeps only its latest reads and writes in memory.
constexpr std::size_t kRecordLimit = 1 << 16;

} // namespace

// Belongs to Run's stack, so the protocol can queue bytes or ask for a hang-up without locking;
// neither call touches the line itself.
class PtyServer::Output : public LineOutput {
public:
    void Send(const std::string& bytes) override { pending += bytes; }
    bool Idle() const override { return pending.empty(); }
    void CloseLine() override { closeRequested = true; }

    std::string pending;
    bool closeRequested = false;
};

PtyServer::PtyServer(LineProtocol& protocol, int paceRate)
    : protocol_(protocol), paceRate_(paceRate) {}

PtyServer::~PtyServer() {
    Stop();
}

void PtyServer::Start() {
    pty_ = std::make_unique<PtyPair>();
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("pipe failed");
    thread_ = std::thread([this] { Run(); });
}

// The byte in the pipe ends a poll in progress. The pipe is closed after the join because Run
// still polls its read end until then, and the -1 values make a repeated call harmless.
void PtyServer::Stop() {
    if (thread_.joinable()) {
        stop_ = true;
        const char byte = 0;
        [[maybe_unused]] auto written = ::write(wake_[1], &byte, 1);
        thread_.join();
    }
    for (int& fd : wake_)
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
}

// The thread is stopped first, so the master is not closed while Run is using it.
void PtyServer::HangUp() {
    Stop();
    if (pty_)
        pty_->CloseMaster();
    lineClosed_ = true;
}

std::vector<Burst> PtyServer::Bursts() const {
    std::lock_guard guard(lock_);
    return bursts_;
}

std::vector<LineRecord> PtyServer::Log() const {
    std::lock_guard guard(lock_);
    return {records_.begin(), records_.end()};
}

void PtyServer::Record(SimClock::time_point when, bool sent, std::string bytes) {
    if (log_) {
        if (sent)
            log_->Sent(when, bytes);
        else
            log_->Received(when, bytes);
    }
    std::lock_guard guard(lock_);
    // Dropping the oldest record before adding keeps the count at the limit or below.
    if (records_.size() == kRecordLimit)
        records_.pop_front();
    records_.push_back({when, sent, std::move(bytes)});
}

void PtyServer::Run() {
    Output out;
    long burst = 0;
    const auto byteTime = paceRate_ > 0 ? std::chrono::nanoseconds(10'000'000'000LL / paceRate_)
                                        : std::chrono::nanoseconds(0);
    auto nextByte = SimClock::now();
    char buffer[4096];
    while (!stop_) {
        const int master = pty_->Master();
        if (master < 0)
            break;
        const bool open = pty_->SlaveOpen();
        short events = POLLIN;
        if (!out.pending.empty() && (paceRate_ == 0 || SimClock::now() >= nextByte))
            events |= POLLOUT;
        pollfd fds[2] = {pty_->Waiting(events), {wake_[0], POLLIN, 0}};
        // The protocol's clock ticks while someone listens; with nobody there, only an
        // opening or a stop wakes the loop.
        if (::poll(fds, 2, open ? 1 : -1) < 0 && errno != EINTR)
            break;
        const auto now = SimClock::now();
        const bool ready = pty_->Woke(fds[0]);
        if (ready && (fds[0].revents & POLLIN)) {
            const ssize_t got = ::read(master, buffer, sizeof buffer);
            if (got > 0) {
                std::string bytes(buffer, static_cast<std::size_t>(got));
                {
                    std::lock_guard guard(lock_);
                    bursts_.push_back({now, bytes});
                }
                Record(now, false, bytes);
                protocol_.OnBytes(bytes, burst++, now, out);
            }
        }
        if (ready && !out.pending.empty() && (fds[0].revents & POLLOUT)) {
            std::size_t count = out.pending.size();
            if (paceRate_ > 0) {
                // As many bytes as the wire would have carried by now, and no more.
                if (nextByte < now - byteTime)
                    nextByte = now - byteTime;
                const auto due = static_cast<std::size_t>((now - nextByte) / byteTime) + 1;
                count = std::min(count, due);
                nextByte += byteTime * static_cast<long>(count);
            }
            const ssize_t put = ::write(master, out.pending.data(), count);
            if (put > 0) {
                Record(SimClock::now(), true, out.pending.substr(0, static_cast<std::size_t>(put)));
                out.pending.erase(0, static_cast<std::size_t>(put));
            }
        }
        if (pty_->SlaveOpen()) {
            protocol_.OnTick(SimClock::now(), out);
        } else {
            // What the ECU says with the port closed is lost, as on a cable: the next opener
            // must not find it waiting.
            out.pending.clear();
        }
        if (out.closeRequested && out.pending.empty()) {
            pty_->CloseMaster();
            lineClosed_ = true;
            break;
        }
    }
}

} // namespace ecusim
