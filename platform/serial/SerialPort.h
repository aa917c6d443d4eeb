#pragma once

#include "platform/StopRequest.h"
#include "platform/serial/PortOpenError.h"
#include "platform/serial/PortState.h"
#include "platform/serial/PortTimeouts.h"
#include "platform/serial/PortTrace.h"

#include <chrono>
#include <cstddef>
#include <string>

namespace platform {

// One serial device opened for exclusive use, with the operations and time-out semantics of a
// Windows COM port. Every call fails promptly once the device is gone (hang-up, unplugged,
// pseudo-terminal closed); none blocks longer than its time-outs.
class SerialPort {
public:
    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens a port name (see PortNames) or device path for this port alone: it takes the lock
    // and the terminal's exclusive mode, so any later open is refused. Fails when the device is
    // absent, is no terminal, or another process holds its lock or its exclusive mode; the
    // cause is then in OpenError().
    bool Open(const std::string& name);
    // Why the last Open failed; cause None after a successful one.
    const PortOpenError& OpenError() const { return openError_; }
    // Gives up the exclusive mode and closes, without touching the rest of the device state.
    void Close();
    bool IsOpen() const { return fd_ >= 0; }

    bool GetState(PortState& state) const;
    // Fails for a baud rate that is not a standard rate, a byte size outside 5-8 or stop bits
    // other than 1 and 2.
    bool SetState(const PortState& state);

    bool GetTimeouts(PortTimeouts& timeouts) const;
    bool SetTimeouts(const PortTimeouts& timeouts);
    // The driver's queues cannot be sized here; succeeds while the device is there.
    bool SetQueueSizes(std::size_t input, std::size_t output);

    // Both return true with the count done, which is short when a time-out ended the call;
    // false when the device failed or is gone.
    bool Read(void* buffer, std::size_t count, std::size_t& done);
    bool Write(const void* buffer, std::size_t count, std::size_t& done);

    // Waits, within a bound, until written bytes have left the driver.
    bool Flush();
    bool PurgeInput();
    bool PurgeOutput();
    // Nothing to clear here; reports whether the device is still usable.
    bool ClearErrors();

    static void Sleep(int milliseconds);
    // Whether SetState can set `rate` bits per second (a standard rate).
    static bool KnowsRate(int rate);

    // From now on a read, a write or a flush fails at once when `stop` is asked, instead of
    // waiting out its time-outs; none: they wait as usual.
    void StopOn(const StopRequest* stop) { stop_ = stop; }
    // A port without a stop of its own stops on `stop` (none: on nothing), from now on: a
    // short command stops all its ports at one signal, wherever they were made.
    static void StopEveryPortOn(const StopRequest* stop);
    bool StopAsked() const {
        const StopRequest* stop = Stop();
        return stop && stop->Requested();
    }

    // Of every frame of `frameLength` bytes written from now on, bytes [begin, end) are secret:
    // the serial trace shows them as stars. Until EndHiding; TraceSecret does both.
    void HideInTrace(std::size_t frameLength, std::size_t begin, std::size_t end) {
        trace_.Secret(frameLength, begin, end);
    }
    void EndHiding() { trace_.EndSecret(); }

private:
    const StopRequest* Stop() const;
    bool OpenDevice(const std::string& name);
    bool Apply(const PortState& state);
    // `firstByte`: when the first of the bytes read came, for the trace.
    bool ReadBytes(void* buffer, std::size_t count, std::size_t& done,
                   std::chrono::steady_clock::time_point& firstByte);
    bool WriteBytes(const void* buffer, std::size_t count, std::size_t& done);
    bool Alive() const;
    bool Refuse(PortOpenCause cause, std::string device, int systemError);
    // Asks the driver for low latency; 0 when it is on, else errno of the refusal.
    static int AskLowLatency(int fd);

    // The poll set of a wait: the device, and the stop request when there is one.
    int PollWith(short events, int timeoutMs, short& revents) const;

    int fd_ = -1;
    const StopRequest* stop_ = nullptr;
    PortTimeouts timeouts_{};
    // Shortens the total time-outs of reads and writes (see TimeScale); taken at each opening.
    double scale_ = 1;
    PortOpenError openError_{};
    int lowLatencyError_ = 0;
    PortTrace trace_;
};

} // namespace platform
