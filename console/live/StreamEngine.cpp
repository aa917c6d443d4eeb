/*
 * Drives one serial link through a fixed order: Start opens the port, checks presence and console
 * code and starts the stream, Take reads one frame per call, and Stop repeats presence checks
 * until one is acknowledged. Start must come first, since it creates the port the others use, and
 * Close drops it. Answers and frames share the one buffer receive_, so each read replaces what was
 * there.
 */
#include "console/live/StreamEngine.h"

#include "console/link/ComPort.h"
#include "console/link/LinkFrames.h"
#include "console/link/LinkProtocol.h"
#include "console/messages/MessageNumbers.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace console {

namespace {

using LinkProtocol::kPresenceLength;
constexpr int kStreamStartLength = sizeof LinkProtocol::kStreamStart - 1;
constexpr int kReplyLength = LinkProtocol::kAckReplyLength;

bool IsAck(const char* reply) {
    return std::memcmp(reply, LinkProtocol::kAck, LinkProtocol::kReplyHeadLength) == 0;
}

} // namespace

StreamEngine::StreamEngine(SerialSettings settings, const Ticks& tickCount)
    : settings_(std::move(settings)), tickCount_(tickCount) {}

StreamEngine::~StreamEngine() = default;

void StreamEngine::Close() {
    port_.reset();
}

// Returns once the tick count exceeds the mark, then moves the mark one past the current tick.
// Called at tick 10 with mark 11, it waits for tick 12 and leaves 13, so the next pass comes at 14
// at the earliest.
void StreamEngine::WaitPastMark(std::uint32_t& mark) const {
    while (tickCount_ <= mark)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    mark = tickCount_ + 1;
}

bool StreamEngine::ReceiveAnswer() {
    receive_.fill(0);
    return port_->Receive(receive_.data(), kReplyLength);
}

void StreamEngine::Start(const std::string& fileCode, int byteSize) {
    port_ = std::make_unique<ComPort>(settings_);
    if (port_->Status() != 0)
        throw StreamFailure(Msg::CannotOpenSerialPort, {}, port_->OpenError());

    std::uint32_t mark = tickCount_ + 1;
    bool answered = false;
    for (int attempt = 0; attempt < kPresenceAttempts && !answered; ++attempt) {
        WaitPastMark(mark);
        port_->ClearInput();
        port_->ClearOutput();
        if (!port_->Send(LinkProtocol::kPresence, kPresenceLength))
            throw StreamFailure(Msg::CannotSendToEcu);
        // Silence or a bad checksum costs one attempt. A well-formed answer ends the loop even
        // when it is no acknowledgement, and the check after it then fails the start without a
        // retry.
        answered = ReceiveAnswer() && ChecksumCloses(receive_.data(), kReplyLength);
    }
    if (!answered)
        throw StreamFailure(Msg::EcuAnswersWrongly);
    if (!IsAck(receive_.data()))
        throw StreamFailure(Msg::LinkInterrupted);

    std::string ecuCode;
    if (!port_->ReadConsoleCode(ecuCode))
        throw StreamFailure(Msg::EcuNotIdentified);
    // An empty file code matches no ECU; the failure carries the code that was read.
    if (fileCode.empty() || fileCode != ecuCode)
        throw StreamFailure(Msg::EcuNotIdentified, ecuCode);

    // A frame longer than the receive buffer would overrun it.
    if (byteSize > kMaxByteSize)
        throw StreamFailure(Msg::LinkInterrupted);
    byteSize_ = byteSize;

    if (!port_->Send(LinkProtocol::kStreamStart, kStreamStartLength))
        throw StreamFailure(Msg::LinkInterrupted);
    if (!ReceiveAnswer())
        throw StreamFailure(Msg::LinkInterrupted);
    if (!ChecksumCloses(receive_.data(), kReplyLength))
        throw StreamFailure(Msg::EcuAnswersWrongly);
    if (!IsAck(receive_.data()))
        throw StreamFailure(Msg::EcuRefusedLiveData);
}

StreamEngine::Frame StreamEngine::Take(const std::atomic<bool>& stop) {
    char* frame = receive_.data();
    if (!port_->Receive(frame, 1))
        throw StreamFailure(Msg::LinkInterrupted);
    while (frame[0] != LinkProtocol::kFrameStart && !stop)
        if (!port_->Receive(frame, 1))
            throw StreamFailure(Msg::LinkInterrupted);
    if (frame[0] != LinkProtocol::kFrameStart)
        return Frame::None;

    // For 20 bytes this is 40 digits: 41 characters follow the ':', and the checksum is tested
    // over all 42.
    const int digits = 2 * byteSize_;
    if (!port_->Receive(frame + 1, digits + 1))
        throw StreamFailure(Msg::LinkInterrupted);
    // Always work on the newest frame: whatever came meanwhile is dropped.
    port_->ClearInput();
    return ChecksumCloses(frame, digits + 2) ? Frame::Accepted : Frame::BadChecksum;
}

// The view points into receive_, so it must be used before the next Take or Stop overwrites it.
std::string_view StreamEngine::Digits() const {
    return {receive_.data() + 1, static_cast<std::size_t>(2 * byteSize_)};
}

void StreamEngine::Stop() {
    std::uint32_t mark = tickCount_ + 1;
    // An ECU that never stops streaming must not hold the console for ever.
    for (int attempt = 0; attempt < kStopAttempts; ++attempt) {
        WaitPastMark(mark);
        const bool input = port_->ClearInput();
        const bool output = port_->ClearOutput();
        if (!input || !output)
            throw StreamFailure(Msg::CannotSendToEcu);
        if (!port_->Send(LinkProtocol::kPresence, kPresenceLength))
            throw StreamFailure(Msg::LinkInterrupted);
        // Unlike in Start, a valid answer that is no acknowledgement is also tried again, as
        // stream data may still be coming in.
        if (ReceiveAnswer() && ChecksumCloses(receive_.data(), kReplyLength) &&
            IsAck(receive_.data()))
            return;
    }
    throw StreamFailure(Msg::LinkInterrupted);
}

} // namespace console
