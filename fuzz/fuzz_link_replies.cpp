// Random ECU replies to every framed exchange of ComPort: each operation must end with true or
// false, never crash or hang. The responder answers each command it sees with the next chunk of
// the input; when the input is used up it hangs the line up, so every later call fails fast.
#include "console/link/ComPort.h"
#include "console/link/LinkFrames.h"
#include "tools/ecusim/PtyPair.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {

class Script {
public:
    Script(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool Empty() const { return at_ >= size_; }
    std::uint8_t Byte() { return Empty() ? 0 : data_[at_++]; }
    std::string Bytes(std::size_t count) {
        std::string bytes;
        while (count-- > 0 && !Empty())
            bytes += static_cast<char>(data_[at_++]);
        return bytes;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// The length of the reply a command frame expects, so most chunks fit and no read waits.
std::size_t ExpectedReply(const std::string& received) {
    const auto colon = received.rfind(':');
    if (colon == std::string::npos || colon + 1 >= received.size())
        return 5;
    switch (received[colon + 1]) {
    case 'D':
    case 'Q':
    case 'V':
    case 'G':
        return 13;
    case 'R':
        if (received.size() >= colon + 12) {
            const unsigned count =
                16 * DigitToNibble(received[colon + 10]) + DigitToNibble(received[colon + 11]);
            return count < 128 ? 2 * count + 5 : 5;
        }
        return 5;
    default:
        return 5;
    }
}

void Respond(PtyPair& pty, Script& script, std::atomic<bool>& stop) {
    char buffer[512];
    while (!stop && !script.Empty()) {
        pollfd p{pty.Master(), POLLIN, 0};
        if (::poll(&p, 1, 5) <= 0)
            continue;
        const ssize_t got = ::read(pty.Master(), buffer, sizeof buffer);
        if (got <= 0)
            break;
        const std::uint8_t choice = script.Byte();
        std::size_t length = choice < 200 ? ExpectedReply(std::string(buffer, got)) : choice - 200;
        const std::string reply = script.Bytes(length);
        if (!reply.empty() && ::write(pty.Master(), reply.data(), reply.size()) < 0)
            break;
    }
    pty.CloseMaster();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    PtyPair pty;
    // The password typed and the block sizes come from the end of the input.
    const std::size_t tail = size >= 10 ? 10 : 0;
    const std::string typed(reinterpret_cast<const char*>(data + size - tail), tail ? 8 : 0);
    const int readCount = tail ? data[size - 2] % 130 : 4;
    const int writeCount = tail ? data[size - 1] % 130 : 4;
    Script replies(data, size - tail);
    std::atomic<bool> stop{false};

    SerialSettings settings;
    settings.portName = pty.SlavePath();
    ComPort port(settings);
    std::thread responder([&] { Respond(pty, replies, stop); });
    if (port.Status() == 0) {
        std::string text;
        std::uint8_t block[130] = {};
        char raw[16];
        port.Ping();
        port.ReadCalibrationCode(text);
        port.ReadConsoleCode(text);
        port.ReadCodeV(text);
        port.ReadPasswordAddress(text);
        port.ReadBlock(0x10000, readCount, block, [&]() -> std::optional<std::string> {
            if (typed.empty())
                return std::nullopt;
            return typed;
        });
        port.WriteBlock(0x20800, writeCount, block);
        port.WritePassword("1A2B3C4D");
        port.Send(":?y", 3);
        port.Receive(raw, 5);
    }
    stop = true;
    responder.join();
    return 0;
}
