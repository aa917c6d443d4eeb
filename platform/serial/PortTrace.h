#pragma once

#include "platform/serial/PortOpenError.h"
#include "platform/serial/PortState.h"

#include <chrono>
#include <cstddef>
#include <string>

namespace platform {

// One serial port's side of the serial trace: its number in the trace, the burst of bytes not
// yet written out, and which bytes written are secret. Belongs to the port's thread, as the
// port does; SerialPort calls it only while the trace is started (the secret marks always).
class PortTrace {
public:
    void Opened(const std::string& name, const std::string& device);
    // `error`: 0 when the driver gave low latency, else errno of its refusal.
    void LowLatency(int error);
    void OpenFailed(const PortOpenError& error);
    void Closing();
    void StateSet(const PortState& state, bool ok);
    // A purge, or any call that ends the burst whatever its direction.
    void EndBurst();
    // Sent bytes go out before a read waits.
    void BeforeRead();
    // `firstByte`: when the first of them came, or when the read ended without any.
    void AfterRead(const void* bytes, std::size_t done, std::size_t count, bool ok,
                   std::chrono::steady_clock::time_point firstByte);
    void BeforeWrite();
    void AfterWrite(const void* bytes, std::size_t done, std::size_t count, bool ok);

    // Of every `frameLength` bytes written from now on, those at [begin, end) are secret,
    // until EndSecret.
    void Secret(std::size_t frameLength, std::size_t begin, std::size_t end);
    void EndSecret();
    bool HasSecret() const { return secretLength_ != 0; }
    // Bytes written while the trace was not started still move the place in the frame.
    void SkipWritten(std::size_t count);

private:
    using Clock = std::chrono::steady_clock;

    int Number();
    void Event(Clock::time_point when, const std::string& text);
    // Writes the burst out when it is older than a pause on the line.
    void EndStale(Clock::time_point now);
    void Begin(char direction, Clock::time_point when);
    void Add(char direction, const unsigned char* bytes, std::size_t count, Clock::time_point when,
             bool secrets);
    // `note` follows the bytes, e.g. "(2 of 5)".
    void Emit(const std::string& note = {});

    int number_ = 0;
    unsigned numberGeneration_ = 0;

    char direction_ = 0;
    std::size_t count_ = 0;
    std::string hex_;
    std::string text_;
    bool lastSecret_ = false;
    Clock::time_point first_{};
    Clock::time_point last_{};
    unsigned generation_ = 0;

    std::size_t secretLength_ = 0;
    std::size_t secretBegin_ = 0;
    std::size_t secretEnd_ = 0;
    std::size_t secretAt_ = 0;
};

} // namespace platform
