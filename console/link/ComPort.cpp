/*
 * Talks to the ECU over a serial port in framed commands and checked replies. A command goes
 * through Retry, which repeats Exchange: clear the line, write the frame, read a reply of known
 * length into reply_, and judge its head and checksum. ReadBlock has a loop of its own because the
 * ECU may answer with a password request, and Send and Receive move raw bytes without frames. Each
 * reply overwrites reply_, so its contents must be copied out before the next exchange.
 */
#include "console/link/ComPort.h"

#include "console/link/LinkFrames.h"
#include "console/link/LinkProtocol.h"
#include "platform/serial/TimeoutScope.h"
#include "platform/serial/TraceSecret.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

namespace console {

using namespace platform;

namespace {

// Counts all tries including the first, so there are at most four repeats.
constexpr int kAttempts = 5;
constexpr int kReplyBufferSize = 1024;
constexpr int kPacedRate = 115200;
// A line silent this long, and at least this many character times, has nothing more coming.
constexpr int kQuietGapMs = 20;
constexpr int kQuietCharacters = 3;
// A line that never goes quiet (a stream) is purged after this anyway.
constexpr auto kSettleLimit = std::chrono::milliseconds(200);
// Where the password begins in the S frame, after ':' and the command letter.
constexpr std::size_t kPasswordAt = 2;

// In force from the opening of the port; ReadCode runs on these, while the other exchanges put
// their own in place through a TimeoutScope.
constexpr PortTimeouts kStanding{.readInterval = 1000,
                                 .readMultiplier = 100,
                                 .readConstant = 3000,
                                 .writeMultiplier = 10,
                                 .writeConstant = 1000};
constexpr PortTimeouts kExchange{.readInterval = 1000,
                                 .readMultiplier = 100,
                                 .readConstant = 1000,
                                 .writeMultiplier = 50,
                                 .writeConstant = 1000};
// Differs from kExchange only in the read interval, 10000 instead of 1000.
constexpr PortTimeouts kBlockWrite{.readInterval = 10000,
                                   .readMultiplier = 100,
                                   .readConstant = 1000,
                                   .writeMultiplier = 50,
                                   .writeConstant = 1000};
constexpr PortTimeouts kSend{.readInterval = 500,
                             .readMultiplier = 50,
                             .readConstant = 800,
                             .writeMultiplier = 50,
                             .writeConstant = 1000};
constexpr PortTimeouts kReceive{.readInterval = 100,
                                .readMultiplier = 20,
                                .readConstant = 100,
                                .writeMultiplier = 50,
                                .writeConstant = 500};

} // namespace

// A failed opening does not throw: status_ keeps the result, and the public operations that check
// it return false for anything but 0.
ComPort::ComPort(SerialSettings settings) : settings_(std::move(settings)) {
    reply_.assign(kReplyBufferSize, 0);
    status_ = port_.OpenConfigured({settings_.portName, settings_.baudRate, settings_.byteSize,
                                    settings_.parity, settings_.stopBits, settings_.xonXoff,
                                    settings_.rtsCts},
                                   kStanding);
}

bool ComPort::Flush() {
    ++counters_.flushes;
    return port_.Flush();
}

bool ComPort::PurgeBoth() {
    ++counters_.purges;
    // Both results are taken before they are combined, so a failed output purge does not skip the
    // input purge.
    const bool output = port_.PurgeOutput();
    const bool input = port_.PurgeInput();
    return output && input;
}

bool ComPort::DropRestOfReply() {
    // On a wire the tail of a reply read shifted is still coming in when the read ends; a
    // purge at once would miss it and shift the next reply too.
    const auto gap = static_cast<std::uint32_t>(
        std::max(kQuietGapMs, kQuietCharacters * 10 * 1000 / std::max(settings_.baudRate, 1)));
    {
        // The gap is the longer of 20 ms and three characters of 10 bits: at 9600 baud these take
        // 3 ms, so 20 holds, while at 1200 they take 25 ms and that holds. The inner max keeps a
        // rate of 0 from dividing by zero.
        TimeoutScope scope(port_, {.readInterval = gap, .readConstant = gap});
        if (scope.Ok()) {
            const auto end = std::chrono::steady_clock::now() + kSettleLimit;
            char scratch[64];
            std::size_t done = 0;
            // Reads and discards until a read brings nothing, which means the line went quiet, or
            // fails, or the settle limit has passed.
            while (port_.Read(scratch, sizeof scratch, done) && done > 0 &&
                   std::chrono::steady_clock::now() < end) {
            }
        }
    }
    // Done even when the time-outs could not be set, so the bytes already received are dropped in
    // any case.
    ++counters_.purges;
    return port_.PurgeInput();
}

bool ComPort::ClearOutput() {
    if (status_ != 0)
        return false;
    port_.ClearErrors();
    ++counters_.purges;
    return port_.PurgeOutput();
}

bool ComPort::ClearInput() {
    if (status_ != 0)
        return false;
    port_.ClearErrors();
    ++counters_.purges;
    return port_.PurgeInput();
}

// Command pacing depends on the rate: at 115200 each byte is written, flushed and followed by a
// pause, so a frame of 10 bytes costs 10 writes, 10 flushes and 10 pauses; at other rates the
// frame goes out in one write. BytePerWrite splits the frame at every rate but neither flushes nor
// pauses, and WholeWithFlush never splits it.
bool ComPort::WriteFrame(const std::string& frame, Pacing pacing) {
    const bool bytewise = pacing == Pacing::BytePerWrite ||
                          (pacing == Pacing::Command && settings_.baudRate == kPacedRate);
    if (!bytewise) {
        std::size_t done = 0;
        ++counters_.writes;
        if (!port_.Write(frame.data(), frame.size(), done) || done != frame.size())
            return false;
        return Flush();
    }
    const bool paced = pacing == Pacing::Command;
    for (const char byte : frame) {
        std::size_t done = 0;
        ++counters_.writes;
        if (!port_.Write(&byte, 1, done) || done != 1)
            return false;
        if (paced) {
            if (!Flush())
                return false;
            ++counters_.pauses;
            SerialPort::Sleep(1);
        }
    }
    return true;
}

// The count must fit the 1024 bytes of reply_. `got` is filled even when the read fails, which
// ReadBlock needs to recognise a password request that is shorter than the reply it waited for.
bool ComPort::ReadReply(int count, int& got) {
    std::size_t done = 0;
    const bool ok = port_.Read(reply_.data(), static_cast<std::size_t>(count), done);
    got = static_cast<int>(done);
    return ok;
}

// The length is compared first because reply_ is not cleared between reads: after a short read,
// bytes of an earlier reply may still stand behind the new ones.
bool ComPort::ReplyAccepted(int expected, bool readOk, int got) const {
    if (!readOk || got != expected || expected < LinkProtocol::kAckReplyLength)
        return false;
    if (std::memcmp(reply_.data(), LinkProtocol::kAck, LinkProtocol::kReplyHeadLength) != 0)
        return false;
    return ChecksumCloses(reply_.data(), static_cast<std::size_t>(expected));
}

// Takes no read status, since a request is shorter than most block replies and the read may end in
// a time-out. The checksum covers just the head and the one character after it.
bool ComPort::PasswordRequested(int got) const {
    using namespace LinkProtocol;
    return got >= kAckReplyLength &&
           std::memcmp(reply_.data(), kPasswordRequest, kReplyHeadLength) == 0 &&
           ChecksumCloses(reply_.data(), kReplyHeadLength + 1);
}

// With Purge::Both the line is cleared before each attempt; otherwise the first attempt leaves the
// input alone and only a retry drains it. The two failures are kept apart because Retry repeats a
// rejected reply but gives up on a failed write.
ComPort::Attempt ComPort::Exchange(const std::string& frame, Pacing pacing, Purge purge, bool retry,
                                   int replyLength) {
    if (purge == Purge::Both)
        PurgeBoth();
    else if (retry)
        DropRestOfReply();
    if (!WriteFrame(frame, pacing))
        return Attempt::WriteFailed;
    int got = 0;
    const bool ok = ReadReply(replyLength, got);
    return ReplyAccepted(replyLength, ok, got) ? Attempt::Accepted : Attempt::Rejected;
}

bool ComPort::Retry(const std::string& frame, Pacing pacing, Purge purge, int replyLength) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        switch (Exchange(frame, pacing, purge, attempt > 0, replyLength)) {
        case Attempt::Accepted:
            return true;
        case Attempt::WriteFailed:
            return false;
        case Attempt::Rejected:
            break;
        }
    }
    return false;
}

// A short write is not continued: the output is purged and the whole buffer sent again from its
// first byte. A failed flush after a full write ends the call without another try.
bool ComPort::Send(const char* buffer, int count) {
    if (status_ != 0 || count < 0)
        return false;
    TimeoutScope scope(port_, kSend);
    if (!scope.Ok())
        return false;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::size_t done = 0;
        ++counters_.writes;
        if (port_.Write(buffer, static_cast<std::size_t>(count), done) &&
            done == static_cast<std::size_t>(count))
            return Flush();
        if (!port_.ClearErrors())
            return false;
        ClearOutput();
    }
    return false;
}

// Bytes of a short read are not kept. The input is purged and the buffer filled from its start
// again, so after a failure it may hold part of an attempt.
bool ComPort::Receive(char* buffer, int count) {
    if (status_ != 0 || count < 0)
        return false;
    TimeoutScope scope(port_, kReceive);
    if (!scope.Ok())
        return false;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::size_t done = 0;
        if (port_.Read(buffer, static_cast<std::size_t>(count), done) &&
            done == static_cast<std::size_t>(count))
            return true;
        if (!port_.ClearErrors())
            return false;
        ClearInput();
    }
    return false;
}

bool ComPort::ReadCode(const std::string& frame, std::string& code) {
    // Cleared before any check, so a failed call leaves an empty code and not the previous one.
    code.clear();
    if (status_ != 0)
        return false;
    // The standing time-outs serve. The first attempt takes the input as it stands; a retry
    // drops what is left of a rejected reply, or every later reply would be read shifted.
    if (!Retry(frame, Pacing::Command, Purge::InputOnRetry, LinkProtocol::kValueReplyLength))
        return false;
    // Takes the value between the reply's head and its checksum.
    code.assign(reply_.data() + LinkProtocol::kReplyHeadLength, LinkProtocol::kValueLength);
    return true;
}

bool ComPort::ReadCalibrationCode(std::string& code) {
    return ReadCode(LinkProtocol::kCalibrationCodeQuery, code);
}

bool ComPort::ReadConsoleCode(std::string& code) {
    return ReadCode(LinkProtocol::kConsoleCodeQuery, code);
}

bool ComPort::ReadCodeV(std::string& code) {
    return ReadCode(LinkProtocol::kCodeVQuery, code);
}

// Unlike ReadCode it leaves the caller's string untouched on failure.
bool ComPort::ReadPasswordAddress(std::string& address) {
    if (status_ != 0)
        return false;
    TimeoutScope scope(port_, kExchange);
    if (!scope.Ok())
        return false;
    if (!Retry(LinkProtocol::kPasswordAddressQuery, Pacing::WholeWithFlush, Purge::Both,
               LinkProtocol::kValueReplyLength))
        return false;
    address.assign(reply_.data() + LinkProtocol::kReplyHeadLength, LinkProtocol::kValueLength);
    return true;
}

bool ComPort::Ping() {
    if (status_ != 0)
        return false;
    TimeoutScope scope(port_, kExchange);
    if (!scope.Ok())
        return false;
    return Retry(LinkProtocol::kPresence, Pacing::Command, Purge::Both,
                 LinkProtocol::kAckReplyLength);
}

// Null data is accepted only with a count of 0. The acknowledgement carries no data, so its length
// does not depend on the count.
bool ComPort::WriteBlock(std::uint32_t address, int count, const std::uint8_t* data) {
    if (status_ != 0 || count < 0 || count > LinkProtocol::kMaxBlockCount ||
        (count > 0 && data == nullptr))
        return false;
    TimeoutScope scope(port_, kBlockWrite);
    if (!scope.Ok())
        return false;
    const std::string frame = WriteBlockFrame(address, {data, static_cast<std::size_t>(count)});
    return Retry(frame, Pacing::BytePerWrite, Purge::Both, LinkProtocol::kAckReplyLength);
}

// Each of the attempts sends the read command; if the ECU asks for a password, the same attempt
// sends the password and repeats the command. A password refused or of the wrong length uses up
// the attempt, and the next one starts over and may prompt again.
bool ComPort::ReadBlock(std::uint32_t address, int count, std::uint8_t* data,
                        const PasswordPrompt& askPassword) {
    if (status_ != 0 || count < 0 || count > LinkProtocol::kMaxBlockCount ||
        (count > 0 && data == nullptr))
        return false;
    TimeoutScope scope(port_, kExchange);
    if (!scope.Ok())
        return false;
    const std::string frame = ReadBlockFrame(address, count);
    // Each byte comes as two digits, on top of the length of a bare acknowledgement: 16 bytes add
    // 32 characters.
    const int replyLength = 2 * count + LinkProtocol::kAckReplyLength;

    bool accepted = false;
    for (int attempt = 0; attempt < kAttempts && !accepted; ++attempt) {
        PurgeBoth();
        if (!WriteFrame(frame, Pacing::Command))
            return false;
        int got = 0;
        bool ok = ReadReply(replyLength, got);
        if (!PasswordRequested(got)) {
            accepted = ReplyAccepted(replyLength, ok, got);
            continue;
        }
        std::optional<std::string> password;
        if (askPassword) {
            // A prompt that throws counts as one that gave no password, so the exception does not
            // leave this method.
            try {
                password = askPassword();
            } catch (...) {
                password.reset();
            }
        }
        // Nobody to type it: there is no way past the password.
        if (!password)
            return false;
        if (password->size() != LinkProtocol::kPasswordLength)
            continue;
        const std::string passwordFrame =
            WithChecksum(std::string{LinkProtocol::kFrameStart, LinkProtocol::kPasswordCommand} +
                         *password + LinkProtocol::kPasswordArgument);
        {
            // The checksum would give the password away as well.
            const TraceSecret secret(port_, passwordFrame.size(), kPasswordAt,
                                     passwordFrame.size());
            if (!WriteFrame(passwordFrame, Pacing::Command))
                return false;
        }
        ok = ReadReply(LinkProtocol::kAckReplyLength, got);
        if (!ReplyAccepted(LinkProtocol::kAckReplyLength, ok, got))
            continue;
        // The acknowledged password only opens the way; the data has to be requested again on a
        // cleared line.
        PurgeBoth();
        if (!WriteFrame(frame, Pacing::Command))
            return false;
        ok = ReadReply(replyLength, got);
        accepted = ReplyAccepted(replyLength, ok, got);
    }
    if (!accepted)
        return false;
    for (int i = 0; i < count; ++i) {
        // The high digit comes first: nibbles 3 and 10 give 16 * 3 + 10 = 58. A pair above 255 is
        // no byte and fails the call, though the bytes before it are already in `data`.
        const unsigned value = 16 * DigitToNibble(reply_[LinkProtocol::kReplyHeadLength + 2 * i]) +
                               DigitToNibble(reply_[LinkProtocol::kReplyHeadLength + 1 + 2 * i]);
        if (value > 255)
            return false;
        data[i] = static_cast<std::uint8_t>(value);
    }
    return true;
}

bool ComPort::WritePassword(const std::string& password) {
    if (status_ != 0 || password.size() != LinkProtocol::kPasswordLength)
        return false;
    TimeoutScope scope(port_, kExchange);
    if (!scope.Ok())
        return false;
    std::string address;
    // The ECU is asked first where its password lies; the default address serves when it gives no
    // valid answer.
    if (!ReadPasswordAddress(address))
        address = LinkProtocol::kDefaultPasswordAddress;
    const std::string frame =
        WithChecksum(std::string{LinkProtocol::kFrameStart, LinkProtocol::kWriteBlockCommand} +
                     address + LinkProtocol::kPasswordWriteCount + password);
    // At 115200 the bytes are flushed and paced one by one; at lower rates Command would send the
    // frame in one write, so BytePerWrite keeps it split.
    const Pacing pacing = settings_.baudRate == kPacedRate ? Pacing::Command : Pacing::BytePerWrite;
    // Counted back from the end, over the one checksum character and then the password, so it
    // holds whatever the length of the address. The secret must live until Retry returns, since
    // each attempt writes the frame again.
    const std::size_t passwordAt = frame.size() - 1 - LinkProtocol::kPasswordLength;
    const TraceSecret secret(port_, frame.size(), passwordAt, frame.size());
    return Retry(frame, pacing, Purge::Both, LinkProtocol::kAckReplyLength);
}

} // namespace console
