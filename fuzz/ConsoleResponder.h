#pragma once

// A fuzzed ECU on the console's line: it answers each command frame it sees with the next chunk
// of the input. A choice byte before each chunk says how: a reply of the length the command
// expects with a correct checksum at its end (so the decoders behind the checks are reached),
// the same length as it stands, or a chunk of its own length. A chunk shorter than the reply
// ends the line after it, as does the end of the input: a silent line would only cost each read
// its full time-out, and every later call then fails fast.
#include "console/link/LinkFrames.h"
#include "tools/ecusim/PtyPair.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace fuzz {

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
inline std::size_t ExpectedReply(const std::string& received) {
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
            const unsigned count = 16 * console::DigitToNibble(received[colon + 10]) +
                                   console::DigitToNibble(received[colon + 11]);
            return count < 128 ? 2 * count + 5 : 5;
        }
        return 5;
    default:
        return 5;
    }
}

class ConsoleResponder {
public:
    ConsoleResponder(const std::uint8_t* data, std::size_t size)
        : script_(data, size), thread_([this] { Run(); }) {}
    ~ConsoleResponder() {
        stop_ = true;
        thread_.join();
    }
    ConsoleResponder(const ConsoleResponder&) = delete;
    ConsoleResponder& operator=(const ConsoleResponder&) = delete;

    const std::string& SlavePath() const { return pty_.SlavePath(); }

private:
    void Run() {
        char buffer[512];
        while (!stop_ && !script_.Empty()) {
            pollfd p = pty_.Waiting(POLLIN);
            if (::poll(&p, 1, 5) <= 0)
                continue;
            // An opening, or the port closed: the next open goes on with the script.
            if (!pty_.Woke(p) || !(p.revents & POLLIN))
                continue;
            const ssize_t got = ::read(pty_.Master(), buffer, sizeof buffer);
            if (got <= 0)
                break;
            const std::uint8_t choice = script_.Byte();
            const std::size_t expected = ExpectedReply(std::string(buffer, got));
            std::string reply;
            if (choice < 100) {
                reply = script_.Bytes(expected - 1);
                reply += static_cast<char>(console::FrameChecksum(reply));
            } else if (choice < 200) {
                reply = script_.Bytes(expected);
            } else {
                reply = script_.Bytes(choice - 200u);
            }
            if (!reply.empty() && ::write(pty_.Master(), reply.data(), reply.size()) < 0)
                break;
            if (reply.size() < expected)
                break;
        }
        pty_.CloseMaster();
    }

    ecusim::PtyPair pty_;
    Script script_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace fuzz
