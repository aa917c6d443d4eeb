#pragma once

#include "platform/files/AppendFile.h"
#include "tools/ecusim/LineProtocol.h"

#include <string>
#include <string_view>

namespace ecusim {

// The stand-in's own record of its line, kept apart from the programs' trace so that one can be
// checked against the other: a line per read burst and per write, "<" for bytes the ECU
// received and ">" for bytes it sent, after the milliseconds since the log was opened. Each line
// is appended with a write of its own.
class ByteLog {
public:
    // Appends to `path`; throws std::runtime_error naming it and the system's reason.
    explicit ByteLog(const std::string& path);

    void Received(SimClock::time_point when, std::string_view bytes) { Line(when, '<', bytes); }
    void Sent(SimClock::time_point when, std::string_view bytes) { Line(when, '>', bytes); }

private:
    void Line(SimClock::time_point when, char direction, std::string_view bytes);

    platform::AppendFile file_;
    SimClock::time_point start_;
};

} // namespace ecusim
