#pragma once

#include "console/link/SerialSettings.h"
#include "platform/serial/ConfiguredPort.h"
#include "platform/serial/PortOpenError.h"
#include "platform/serial/PortState.h"
#include "platform/serial/PortTimeouts.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace console {

// Asks the user for the ECU password: the 8 characters typed, or none when the user gave up.
using PasswordPrompt = std::function<std::optional<std::string>()>;

// The console's link to the ECU: one exclusively opened port with the ECU's command frames,
// checksums, pacing and retries. Every operation returns true or false and never throws.
class ComPort {
public:
    // What went out on the line, so the pacing can be seen.
    struct Counters {
        int writes = 0;
        int flushes = 0;
        int pauses = 0;
        int purges = 0;
    };

    explicit ComPort(SerialSettings settings);
    ComPort(const ComPort&) = delete;
    ComPort& operator=(const ComPort&) = delete;

    // 0 when open and configured, else the failing step: 1 open, 2 read time-outs, 3 read
    // state, 4 queue sizes, 5 parity, 6 stop bits, 7 apply state, 8 set time-outs.
    int Status() const { return status_; }
    // Why the device did not open (status 1); cause None otherwise.
    const platform::PortOpenError& OpenError() const { return port_.OpenError(); }

    bool Send(const char* buffer, int count);
    bool Receive(char* buffer, int count);
    bool ClearOutput();
    bool ClearInput();

    // The 8 characters of the D, Q and V replies.
    bool ReadCalibrationCode(std::string& code);
    bool ReadConsoleCode(std::string& code);
    bool ReadCodeV(std::string& code);
    // The 8 hex digits of the address at which the ECU keeps its password.
    bool ReadPasswordAddress(std::string& address);
    bool Ping();
    bool WriteBlock(std::uint32_t address, int count, const std::uint8_t* data);
    // data is filled only on success, except that a bad digit leaves the bytes before it.
    bool ReadBlock(std::uint32_t address, int count, std::uint8_t* data,
                   const PasswordPrompt& askPassword);
    bool WritePassword(const std::string& password);

    const Counters& WriteCounters() const { return counters_; }

private:
    enum class Pacing {
        // At 115200 one byte per write with a flush and 1 ms pause each, else one write + flush.
        Command,
        WholeWithFlush,
        BytePerWrite,
    };
    enum class Attempt { Accepted, Rejected, WriteFailed };
    enum class Purge {
        // Both queues before every attempt.
        Both,
        // Nothing before the first attempt, the input before each retry.
        InputOnRetry,
    };

    bool WriteFrame(const std::string& frame, Pacing pacing);
    bool ReadReply(int count, int& got);
    bool ReplyAccepted(int expected, bool readOk, int got) const;
    // The reply buffer begins with the password request and its checksum.
    bool PasswordRequested(int got) const;
    Attempt Exchange(const std::string& frame, Pacing pacing, Purge purge, bool retry,
                     int replyLength);
    // Up to five attempts; false at once when a write fails. The reply is in the buffer.
    bool Retry(const std::string& frame, Pacing pacing, Purge purge, int replyLength);
    bool ReadCode(const std::string& frame, std::string& code);
    bool PurgeBoth();
    // Waits, within a bound, until the line is quiet, then purges the input.
    bool DropRestOfReply();
    bool Flush();

    SerialSettings settings_;
    int status_ = 0;
    platform::ConfiguredPort port_;
    std::vector<char> reply_;
    Counters counters_{};
};

} // namespace console
