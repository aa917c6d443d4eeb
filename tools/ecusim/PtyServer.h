#pragma once

#include "tools/ecusim/LineProtocol.h"
#include "tools/ecusim/PtyPair.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ecusim {

// One read from the line: when it came and what it held.
struct Burst {
    SimClock::time_point when;
    std::string bytes;
};

// One read from the line or one write to it.
struct LineRecord {
    SimClock::time_point when;
    // False: bytes the ECU received; true: bytes it sent.
    bool sent = false;
    std::string bytes;
};

class ByteLog;

// Serves a protocol on a fresh pseudo-terminal on its own thread; the program under test
// opens SlavePath(). Optionally paces its output like a wire of a given baud rate.
class PtyServer {
public:
    // paceRate 0: output as fast as the pseudo-terminal takes it.
    PtyServer(LineProtocol& protocol, int paceRate = 0);
    ~PtyServer();
    PtyServer(const PtyServer&) = delete;
    PtyServer& operator=(const PtyServer&) = delete;

    // Throws std::runtime_error when no pseudo-terminal can be made.
    void Start();
    void Stop();
    // Stops serving and hangs the line up, like a cable pulled out.
    void HangUp();
    const std::string& SlavePath() const { return pty_->SlavePath(); }
    bool LineClosed() const { return lineClosed_; }
    std::vector<Burst> Bursts() const;
    // Both directions in the order they happened, the latest reads and writes only.
    std::vector<LineRecord> Log() const;
    // Also writes every read and write to `log` (before Start; it must outlive the serving).
    void LogTo(ByteLog* log) { log_ = log; }

private:
    class Output;
    void Run();
    void Record(SimClock::time_point when, bool sent, std::string bytes);

    LineProtocol& protocol_;
    int paceRate_;
    std::unique_ptr<PtyPair> pty_;
    int wake_[2] = {-1, -1};
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> lineClosed_{false};
    mutable std::mutex lock_;
    std::vector<Burst> bursts_;
    std::deque<LineRecord> records_;
    ByteLog* log_ = nullptr;
};

} // namespace ecusim
