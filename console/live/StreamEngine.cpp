#include "console/live/StreamEngine.h"

#include "console/link/ComPort.h"
#include "console/link/LinkFrames.h"
#include "console/link/LinkProtocol.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace console {

namespace {

constexpr int kPresenceLength = sizeof LinkProtocol::kPresence - 1;
constexpr int kStreamStartLength = sizeof LinkProtocol::kStreamStart - 1;
constexpr int kAckLength = sizeof LinkProtocol::kAck - 1;
constexpr int kReplyLength = LinkProtocol::kAckReplyLength;

bool ChecksumRight(const char* bytes, int count) {
    return static_cast<std::uint8_t>(bytes[count - 1]) ==
           FrameChecksum(bytes, static_cast<std::size_t>(count - 1));
}

bool IsAck(const char* reply) {
    return std::memcmp(reply, LinkProtocol::kAck, kAckLength) == 0;
}

} // namespace

StreamEngine::StreamEngine(SerialSettings settings, const Ticks& tickCount)
    : settings_(std::move(settings)), tickCount_(tickCount) {}

StreamEngine::~StreamEngine() = default;

void StreamEngine::Close() {
    port_.reset();
}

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
        throw StreamFailure(38, {}, port_->OpenError());

    std::uint32_t mark = tickCount_ + 1;
    bool answered = false;
    for (int attempt = 0; attempt < kPresenceAttempts && !answered; ++attempt) {
        WaitPastMark(mark);
        port_->ClearInput();
        port_->ClearOutput();
        if (!port_->Send(LinkProtocol::kPresence, kPresenceLength))
            throw StreamFailure(39);
        answered = ReceiveAnswer() && ChecksumRight(receive_.data(), kReplyLength);
    }
    if (!answered)
        throw StreamFailure(40);
    if (!IsAck(receive_.data()))
        throw StreamFailure(41);

    std::string ecuCode;
    if (!port_->ReadConsoleCode(ecuCode))
        throw StreamFailure(42);
    if (fileCode.empty() || fileCode != ecuCode)
        throw StreamFailure(42, ecuCode);

    // A frame longer than the receive buffer would overrun it.
    if (byteSize > kMaxByteSize)
        throw StreamFailure(41);
    byteSize_ = byteSize;

    if (!port_->Send(LinkProtocol::kStreamStart, kStreamStartLength))
        throw StreamFailure(41);
    if (!ReceiveAnswer())
        throw StreamFailure(41);
    if (!ChecksumRight(receive_.data(), kReplyLength))
        throw StreamFailure(40);
    if (!IsAck(receive_.data()))
        throw StreamFailure(44);
}

StreamEngine::Frame StreamEngine::Take(const std::atomic<bool>& stop) {
    char* frame = receive_.data();
    if (!port_->Receive(frame, 1))
        throw StreamFailure(41);
    while (frame[0] != LinkProtocol::kFrameStart && !stop)
        if (!port_->Receive(frame, 1))
            throw StreamFailure(41);
    if (frame[0] != LinkProtocol::kFrameStart)
        return Frame::None;

    const int digits = 2 * byteSize_;
    if (!port_->Receive(frame + 1, digits + 1))
        throw StreamFailure(41);
    // Always work on the newest frame: whatever came meanwhile is dropped.
    port_->ClearInput();
    return ChecksumRight(frame, digits + 2) ? Frame::Accepted : Frame::BadChecksum;
}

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
            throw StreamFailure(39);
        if (!port_->Send(LinkProtocol::kPresence, kPresenceLength))
            throw StreamFailure(41);
        if (ReceiveAnswer() && ChecksumRight(receive_.data(), kReplyLength) &&
            IsAck(receive_.data()))
            return;
    }
    throw StreamFailure(41);
}

} // namespace console
