#pragma once

#include "console/messages/MessageFailure.h"

#include <cstdint>
#include <string>
#include <vector>

namespace console {

// What a console run tells its owner, in the order it happens. The run makes every call through
// the owner's UiBridge, so a window may change its controls right in the call.
class RunReport {
public:
    virtual ~RunReport() = default;

    // The run has begun: it opens the port and checks the ECU.
    virtual void Identifying() = 0;
    // The ECU streams; no frame has been rejected yet.
    virtual void Streaming() = 0;
    // Frames with a wrong checksum so far, after each one read, the last before a stop too.
    virtual void BadChecksums(int count) = 0;
    // Frames accepted so far, after each one has been decoded into the packet.
    virtual void FramesAccepted(int count) { (void)count; }
    // The texts of the shown quantities in packet order, all empty when the values go blank;
    // only the first ones when a later value cannot be shown (the run then ends on it).
    virtual void Values(const std::vector<std::string>& texts) = 0;

    // A recording began; its per-frame file is `tutPath`.
    virtual void RecordingStarted(const std::string& tutPath) = 0;
    // The averaging tick the recording stands at; told again only when it has moved.
    virtual void RecordingTick(std::uint32_t tick) = 0;
    virtual void RecordingStopped() = 0;
    // The recording stopped because a line did not go into `path` (errno `error`); the stream
    // goes on.
    virtual void RecordingFailed(const std::string& path, int error) = 0;

    // The stream is being stopped.
    virtual void Stopping() = 0;
    // The run ends on this failure.
    virtual void Error(const MessageFailure& failure) = 0;
    // The run is over and its object goes: the console is idle.
    virtual void Stopped() = 0;
};

} // namespace console
