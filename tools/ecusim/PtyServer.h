#pragma once

#include "tools/ecusim/LineProtocol.h"
#include "tools/ecusim/PtyPair.h"

#include <atomic>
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

private:
    class Output;
    void Run();

    LineProtocol& protocol_;
    int paceRate_;
    std::unique_ptr<PtyPair> pty_;
    int wake_[2] = {-1, -1};
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> lineClosed_{false};
    mutable std::mutex lock_;
    std::vector<Burst> bursts_;
};

} // namespace ecusim
