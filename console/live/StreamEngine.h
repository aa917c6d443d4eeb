#pragma once

#include "console/link/SerialSettings.h"
#include "console/messages/MessageFailure.h"
#include "platform/serial/PortOpenError.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace console {

class ComPort;

// Ends a run: message `message` of the list, followed by `detail`. A port that did not open
// also gives its cause.
class StreamFailure : public MessageFailure {
public:
    explicit StreamFailure(int message, std::string detail = {},
                           platform::PortOpenError portError = {})
        : MessageFailure(message, std::move(detail)), portError_(std::move(portError)) {}
    const platform::PortOpenError& PortError() const { return portError_; }

private:
    platform::PortOpenError portError_;
};

// The console link of one run: checks that the ECU answers and is the one the device file is
// for, starts its data stream, takes frames and stops the stream again. Every link failure
// throws a StreamFailure with the number of its message.
class StreamEngine {
public:
    using Ticks = std::atomic<std::uint32_t>;

    static constexpr int kBufferSize = 1024;
    // A data frame is ':' + 2 * byte size digits + checksum, and must fit the receive buffer.
    static constexpr int kMaxByteSize = (kBufferSize - 2) / 2;
    static constexpr int kPresenceAttempts = 5;
    static constexpr int kStopAttempts = 50;

    enum class Frame { Accepted, BadChecksum, None };

    // `tickCount` paces the presence checks: two checks are at least two ticks apart.
    StreamEngine(SerialSettings settings, const Ticks& tickCount);
    ~StreamEngine();
    StreamEngine(const StreamEngine&) = delete;
    StreamEngine& operator=(const StreamEngine&) = delete;

    // Opens the port, checks the ECU's presence and its console code against `fileCode`, and
    // starts the stream of frames of `byteSize` bytes.
    void Start(const std::string& fileCode, int byteSize);
    // The next frame. Bytes before its ':' are skipped; None when `stop` was seen meanwhile.
    // Whatever arrived after the frame is dropped, so the next one is always fresh.
    Frame Take(const std::atomic<bool>& stop);
    // The hex digits of the frame Take accepted.
    std::string_view Digits() const;
    // Presence checks until the ECU acknowledges one: it then no longer streams.
    void Stop();
    void Close();

private:
    void WaitPastMark(std::uint32_t& mark) const;
    bool ReceiveAnswer();

    const SerialSettings settings_;
    const Ticks& tickCount_;
    std::unique_ptr<ComPort> port_;
    int byteSize_ = 0;
    std::array<char, kBufferSize> receive_{};
};

} // namespace console
