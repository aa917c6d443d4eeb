/*
 * Opens one serial port and moves raw bytes over it in whole blocks. The constructor records in
 * status_ how far opening got, and the other operations return false unless it is 0. Send and
 * Receive work under time-outs of their own and make up to kAttempts tries, purging both
 * directions in between.
 */
#include "flasher/ComPort.h"

#include "platform/serial/TimeoutScope.h"

#include <utility>

namespace flasher {

using namespace platform;

namespace {

constexpr int kAttempts = 5;

constexpr PortTimeouts kStanding{.readInterval = 10,
                                 .readMultiplier = 5,
                                 .readConstant = 50,
                                 .writeMultiplier = 10,
                                 .writeConstant = 1000};
constexpr PortTimeouts kSend{.readInterval = 500,
                             .readMultiplier = 50,
                             .readConstant = 800,
                             .writeMultiplier = 50,
                             .writeConstant = 1000};
constexpr PortTimeouts kReceive{.readInterval = 100,
                                .readMultiplier = 50,
                                .readConstant = 800,
                                .writeMultiplier = 50,
                                .writeConstant = 1000};

} // namespace

ComPort::ComPort(SerialSettings settings) : settings_(std::move(settings)) {
    // No exception marks a failed open; the caller has to look at Status() before using the port.
    status_ = port_.OpenConfigured({settings_.portName, settings_.baudRate, settings_.byteSize,
                                    settings_.parity, settings_.stopBits, settings_.xonXoff,
                                    settings_.rtsCts},
                                   kStanding);
}

bool ComPort::ClearErrors() {
    return status_ == 0 && port_.ClearErrors();
}

bool ComPort::ClearOutput() {
    if (status_ != 0)
        return false;
    // The result is ignored here: whether the purge works decides what is returned.
    port_.ClearErrors();
    return port_.PurgeOutput();
}

bool ComPort::ClearInput() {
    if (status_ != 0)
        return false;
    port_.ClearErrors();
    return port_.PurgeInput();
}

bool ComPort::Send(const unsigned char* buffer, int count) {
    if (status_ != 0 || count < 0)
        return false;
    // Puts kSend in force for this call only; the scope's end covers each return below.
    TimeoutScope scope(port_, kSend);
    if (!scope.Ok())
        return false;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::size_t done = 0;
        // Part of a block counts as a failure, and a retry sends the whole block again from its
        // first byte.
        if (port_.Write(buffer, static_cast<std::size_t>(count), done) &&
            done == static_cast<std::size_t>(count))
            return port_.Flush();
        // A requested stop or a port whose errors cannot be cleared ends the call without the
        // remaining tries.
        if (port_.StopAsked() || !port_.ClearErrors())
            return false;
        ClearInput();
        ClearOutput();
    }
    return false;
}

bool ComPort::Receive(unsigned char* buffer, int count) {
    if (status_ != 0 || count < 0)
        return false;
    TimeoutScope scope(port_, kReceive);
    if (!scope.Ok())
        return false;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::size_t done = 0;
        // Each try reads from the start of buffer and asks for the full count. Bytes of a short
        // read are not kept: with 3 of 5 received, the next try waits for 5 new ones.
        if (port_.Read(buffer, static_cast<std::size_t>(count), done) &&
            done == static_cast<std::size_t>(count))
            return true;
        if (port_.StopAsked() || !port_.ClearErrors())
            return false;
        // Drops what arrived late from the failed try, so that it is not taken for the start of
        // the next block.
        ClearInput();
        ClearOutput();
    }
    return false;
}

} // namespace flasher
