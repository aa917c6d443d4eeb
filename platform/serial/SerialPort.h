#pragma once

#include "platform/serial/PortState.h"
#include "platform/serial/PortTimeouts.h"

#include <cstddef>
#include <string>

// One serial device opened for exclusive use, with the operations and time-out semantics of a
// Windows COM port. Every call fails promptly once the device is gone (hang-up, unplugged,
// pseudo-terminal closed); none blocks longer than its time-outs.
class SerialPort {
public:
    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens a port name (see PortNames) or device path. Fails when the device is absent or
    // another SerialPort, in any process, holds it.
    bool Open(const std::string& name);
    // Closes without touching the device state.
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

private:
    bool Alive() const;

    int fd_ = -1;
    PortTimeouts timeouts_{};
};
