#pragma once

#include <chrono>
#include <string>

namespace ecusim {

using SimClock = std::chrono::steady_clock;

// What a protocol may do to the line it serves.
class LineOutput {
public:
    virtual ~LineOutput() = default;
    virtual void Send(const std::string& bytes) = 0;
    // True when everything sent so far has gone out.
    virtual bool Idle() const = 0;
    // Hangs the line up once what was sent has gone out.
    virtual void CloseLine() = 0;
};

// One side of a serial protocol, served by PtyServer on its thread.
class LineProtocol {
public:
    virtual ~LineProtocol() = default;
    // One burst of bytes as a single read returned it; `burst` numbers the reads.
    virtual void OnBytes(const std::string& bytes, long burst, SimClock::time_point when,
                         LineOutput& out) = 0;
    // Called every millisecond or so, for output of the protocol's own.
    virtual void OnTick(SimClock::time_point now, LineOutput& out) = 0;
};

} // namespace ecusim
