/*
 * Reads and writes bytes by address over the serial port, in text frames closed by a checksum.
 * Read and Write build a frame, and Exchange sends it up to kTries times until a reply of the
 * expected length passes Accepted. The port is purged before each try, so bytes left from an
 * earlier one are not taken for the answer.
 */
#include "console/workshop/WorkshopLink.h"

#include "console/link/ComPort.h"
#include "console/link/LinkFrames.h"

namespace {

// The four head characters and the checksum byte; a write's reply is no longer than this.
constexpr int kAckLength = 5;
// ":OK!" before the data digits.
constexpr int kReplyHead = 4;

bool Accepted(const std::string& reply) {
    // The reply must not be empty, or last would wrap around; Exchange's callers ask for at least
    // kAckLength.
    const auto last = reply.size() - 1;
    return static_cast<std::uint8_t>(reply[last]) == FrameChecksum(reply.data(), last) &&
           reply[0] == ':' && reply[1] == 'O';
}

} // namespace

std::string WorkshopLink::ReadFrame(std::uint32_t address, int count) {
    std::string frame = ":R";
    AppendHex(frame, address, 8);
    AppendHex(frame, static_cast<std::uint32_t>(count), 2);
    // The checksum is one raw byte, not hex digits, and is taken over the frame built so far, so
    // it goes on last.
    frame += static_cast<char>(FrameChecksum(frame));
    return frame;
}

std::string WorkshopLink::WriteFrame(std::uint32_t address,
                                     const std::vector<std::uint8_t>& bytes) {
    std::string frame = ":W";
    AppendHex(frame, address, 8);
    AppendHex(frame, static_cast<std::uint32_t>(bytes.size()), 2);
    for (const auto byte : bytes)
        AppendHex(frame, byte, 2);
    frame += static_cast<char>(FrameChecksum(frame));
    return frame;
}

std::optional<std::string> WorkshopLink::Exchange(const std::string& frame, int replyLength) {
    port_.ClearInput();
    port_.ClearOutput();
    std::string reply(static_cast<std::size_t>(replyLength), '\0');
    for (int attempt = 0; attempt < kTries; ++attempt) {
        port_.ClearInput();
        port_.ClearOutput();
        const bool sent = port_.Send(frame.data(), static_cast<int>(frame.size()));
        if (sent && port_.Receive(reply.data(), replyLength) && Accepted(reply))
            return reply;
    }
    return std::nullopt;
}

std::optional<std::string> WorkshopLink::Read(std::uint32_t address, int count) {
    // Two digits per byte: 16 bytes make a reply of 37 characters, of which the 32 after the head
    // are returned.
    const auto reply = Exchange(ReadFrame(address, count), 2 * count + kAckLength);
    if (!reply)
        return std::nullopt;
    return reply->substr(kReplyHead, static_cast<std::size_t>(2 * count));
}

bool WorkshopLink::Write(std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
    return Exchange(WriteFrame(address, bytes), kAckLength).has_value();
}
