/*
 * Reads and writes blocks of ECU memory over a port. Read and Write each build a frame and the
 * length of the answer it should get; Exchange repeats it until a reply is accepted or the tries
 * run out.
 */
#include "console/link/WorkshopLink.h"

#include "console/link/ComPort.h"
#include "console/link/LinkFrames.h"
#include "console/link/LinkProtocol.h"

namespace console {

namespace {

bool Accepted(const std::string& reply) {
    // Two characters are enough to tell the answers apart: ":OK!" passes, ":NO!" fails on the
    // second.
    return ChecksumCloses(reply.data(), reply.size()) && reply[0] == LinkProtocol::kAck[0] &&
           reply[1] == LinkProtocol::kAck[1];
}

} // namespace

std::optional<std::string> WorkshopLink::Exchange(const std::string& frame, int replyLength) {
    port_.ClearInput();
    port_.ClearOutput();
    std::string reply(static_cast<std::size_t>(replyLength), '\0');
    for (int attempt = 0; attempt < kTries; ++attempt) {
        // Purged before every try, so bytes left from a failed one are not taken for the new
        // reply.
        port_.ClearInput();
        port_.ClearOutput();
        const bool sent = port_.Send(frame.data(), static_cast<int>(frame.size()));
        if (sent && port_.Receive(reply.data(), replyLength) && Accepted(reply))
            return reply;
    }
    return std::nullopt;
}

std::optional<std::string> WorkshopLink::Read(std::uint32_t address, int count) {
    // For 4 bytes the reply is 13 long: 4 of head, 8 hex digits, 1 checksum. The digits are
    // returned undecoded.
    const auto reply =
        Exchange(ReadBlockFrame(address, count), 2 * count + LinkProtocol::kAckReplyLength);
    if (!reply)
        return std::nullopt;
    return reply->substr(LinkProtocol::kReplyHeadLength, static_cast<std::size_t>(2 * count));
}

bool WorkshopLink::Write(std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
    return Exchange(WriteBlockFrame(address, bytes), LinkProtocol::kAckReplyLength).has_value();
}

} // namespace console
