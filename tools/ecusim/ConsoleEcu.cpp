/*
 * Plays the ECU end of a serial console link out of a simulated memory. Received bytes go through
 * OnBytes into a buffer, Parse cuts checked frames from it and logs them, Handle carries out each
 * command and Reply wraps the answer and applies the reply faults. Once a start command has set
 * streaming_, OnTick sends the stream frames. The constructor fills memory_ before any of that
 * runs. lock_ guards the memory, the frame log and the streaming flag for calls from other
 * threads; it is not recursive, so Reply, Password and SweepThrottle rely on Handle holding it and
 * must not take it.
 */
#include "tools/ecusim/ConsoleEcu.h"

#include "console/link/LinkProtocol.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

namespace ecusim {

using namespace console::LinkProtocol;

namespace {

// A partial frame older than this is dropped, as the ECU's receiver would.
constexpr auto kFrameGap = std::chrono::milliseconds(300);
constexpr char kStaleByte = '#';
// Line noise before a frame: anything but the ':' that opens one.
const std::string kFrameNoise = "#\r\n 7";
// Where a command's arguments start, and a block command's count.
constexpr std::size_t kArgumentsAt = 2;
constexpr std::size_t kCountAt = kArgumentsAt + kAddressDigits;

// The low eight bits of the byte sum: ":A" gives 0x3A + 0x41 = 0x7B, and a sum of 0x1A5 becomes
// 0xA5.
std::uint8_t Checksum(const std::string& bytes, std::size_t count) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < count; ++i)
        sum += static_cast<unsigned char>(bytes[i]);
    return static_cast<std::uint8_t>(sum);
}

int Nibble(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads `digits` hex digits at `at`; false on any other character.
bool ReadHex(const std::string& text, std::size_t at, int digits, std::uint32_t& value) {
    // Builds the number from the left: "1F" goes 1, then 1 * 16 + 15 = 31. The caller must have
    // checked that the text is long enough, and must not use value after a false.
    value = 0;
    for (int i = 0; i < digits; ++i) {
        const int nibble = Nibble(text[at + static_cast<std::size_t>(i)]);
        if (nibble < 0)
            return false;
        value = value * 16 + static_cast<std::uint32_t>(nibble);
    }
    return true;
}

void AppendHexByte(std::string& text, std::uint8_t byte) {
    static const char digits[] = "0123456789ABCDEF";
    text += digits[byte >> 4];
    text += digits[byte & 0xF];
}

} // namespace

ConsoleEcu::ConsoleEcu(ConsoleOptions options, StreamLayout layout)
    : options_(std::move(options)), layout_(std::move(layout)) {
    // Every block gets its own bytes, so a transfer that mixes blocks up shows.
    const std::uint32_t blockSize = options_.calibrationBlockSize;
    for (std::size_t b = 0; b < options_.calibrationBlocks.size(); ++b) {
        memory_.AddRegion("calibration", options_.calibrationBlocks[b], blockSize, true);
        std::vector<std::uint8_t> calibration(blockSize);
        for (std::uint32_t i = 0; i < blockSize; ++i)
            calibration[i] = static_cast<std::uint8_t>((b * blockSize + i) * 7 + 3);
        memory_.Write(options_.calibrationBlocks[b], calibration);
    }
    memory_.AddRegion("password", options_.passwordAddress, 4);
    std::vector<std::uint8_t> password(4);
    // Two digits make a byte: "1A2B3C4D" is stored as 1A 2B 3C 4D. The text must be eight capital
    // hex digits, which ConsoleOptions::Parse ensures.
    for (std::size_t i = 0; i < 4; ++i)
        password[i] = static_cast<std::uint8_t>(Nibble(options_.password[2 * i]) * 16 +
                                                Nibble(options_.password[2 * i + 1]));
    memory_.Write(options_.passwordAddress, password);
    SeedWorkshop();
    // Last, so that a patch replaces seeded bytes at the same address; among patches the later one
    // wins.
    for (const auto& patch : options_.memory)
        memory_.Write(patch.address, patch.bytes);
}

// A bike that has been on the road: a few trouble codes, its numbers and its hours.
void ConsoleEcu::SeedWorkshop() {
    memory_.AddRegion("diagnostics", kDiagnosticStart, kDiagnosticSize);
    std::vector<std::uint8_t> flags(16, 0x00);
    flags[0] = 0x0C; // P0118, P0119: coolant temperature
    flags[5] = 0x01; // P1231
    flags[6] = 0x08; // P1501
    memory_.Write(kDiagnosticStart + 8, flags);

    memory_.AddRegion("end-of-line", kEndOfLineStart, kEndOfLineWritable);
    memory_.AddRegion("end-of-line factory", kEndOfLineStart + kEndOfLineWritable,
                      kEndOfLineSize - kEndOfLineWritable, false, true);
    std::vector<std::uint8_t> block(kEndOfLineSize, 0x00);
    block[0] = 0x1A; // throttle closed
    block[1] = 0xE4; // throttle open
    block[2] = 0x80; // CO minimum 1.000
    block[3] = 0x80;
    block[4] = 0x80; // injection total 1.000
    block[5] = 0x82;
    block[6] = 0x81;
    const std::string frameNumber = "ZDMVA12B0CB004711";
    const std::string engineNumber = "AM6-3344521";
    // The 17 characters fill bytes 8 to 24, the 11 of the engine number bytes 28 to 38; a longer
    // text would run into the fields behind it.
    std::copy(frameNumber.begin(), frameNumber.end(), block.begin() + 8);
    std::copy(engineNumber.begin(), engineNumber.end(), block.begin() + 28);
    block[48] = 15; // 15 May 2003
    block[49] = 5;
    block[50] = 0x07;
    block[51] = 0xD3;
    block[52] = 0x01; // map 258
    block[53] = 0x02;
    block[54] = 0x80; // idle offsets 0.00 and 1.17
    block[55] = 0x83;
    block[56] = 0x4B;
    block[57] = 0x31;
    block[58] = 0x30;
    block[59] = 0x33;
    memory_.Write(kEndOfLineStart, block);

    memory_.AddRegion("hour meter", kHourMeterStart, kHourMeterSize);
    memory_.Write(kHourMeterStart, {0x00, 0x01, 0x21, 0x70}); // 1234 h 56 min

    memory_.AddRegion("throttle", options_.throttleAddress, 1);
    memory_.Write(options_.throttleAddress, {0x1C});
    for (const auto& [address, count] : options_.faults.readOnly)
        memory_.AddRegion("read-only", address, count, false, true);
}

// A triangle between the end points above, read at the moment the console asks.
void ConsoleEcu::SweepThrottle() {
    constexpr double kSecondsPerWay = 4.0;
    constexpr double kClosed = 0x1A;
    constexpr double kOpen = 0xE4;
    const double t = std::chrono::duration<double>(SimClock::now() - created_).count();
    // phase runs from 0 to 2 in eight seconds and share folds it back after 1. At t = 6 phase is
    // 1.5 and share 0.5, so the byte is 26 + 0.5 * 202 = 127.
    const double phase = std::fmod(t / kSecondsPerWay, 2.0);
    const double share = phase < 1.0 ? phase : 2.0 - phase;
    memory_.Write(options_.throttleAddress,
                  {static_cast<std::uint8_t>(kClosed + share * (kOpen - kClosed))});
}

std::vector<std::uint8_t> ConsoleEcu::ReadMemory(std::uint32_t address, std::uint32_t count) const {
    std::lock_guard guard(lock_);
    return memory_.Read(address, count);
}

void ConsoleEcu::WriteMemory(std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
    std::lock_guard guard(lock_);
    memory_.Write(address, bytes);
}

std::vector<ReceivedFrame> ConsoleEcu::Frames() const {
    std::lock_guard guard(lock_);
    return frames_;
}

int ConsoleEcu::FrameCount(char letter) const {
    std::lock_guard guard(lock_);
    return static_cast<int>(std::count_if(frames_.begin(), frames_.end(), [&](const auto& f) {
        return f.text.size() > 1 && f.text[1] == letter;
    }));
}

int ConsoleEcu::StreamFramesSent() const {
    std::lock_guard guard(lock_);
    // Counts across streams: a new start resets streamFrames_ but leaves framesSent_ as it is.
    return framesSent_;
}

bool ConsoleEcu::Streaming() const {
    std::lock_guard guard(lock_);
    return streaming_;
}

bool ConsoleEcu::Refused(char letter) const {
    return options_.faults.nakFor.find(letter) != std::string::npos;
}

// Read back from memory rather than from options_, so whatever bytes now stand at the address are
// the password.
std::string ConsoleEcu::Password() const {
    std::string text;
    for (const auto byte : memory_.Read(options_.passwordAddress, 4))
        AppendHexByte(text, byte);
    return text;
}

void ConsoleEcu::OnBytes(const std::string& bytes, long burst, SimClock::time_point when,
                         LineOutput& out) {
    // The gap is measured from the latest byte, so a slow frame stays whole as long as no pause
    // exceeds 300 ms. An old fragment stays in the buffer until new bytes bring this check about.
    if (!inputTime_.empty() && when - inputTime_.back() > kFrameGap)
        Drop(input_.size());
    input_ += bytes;
    // One entry per character, so an index means the same byte in input_, inputBurst_ and
    // inputTime_; Drop cuts all three alike to keep them in step.
    inputBurst_.insert(inputBurst_.end(), bytes.size(), burst);
    inputTime_.insert(inputTime_.end(), bytes.size(), when);
    Parse(out);
}

void ConsoleEcu::Drop(std::size_t count) {
    input_.erase(0, count);
    inputBurst_.erase(inputBurst_.begin(), inputBurst_.begin() + static_cast<long>(count));
    inputTime_.erase(inputTime_.begin(), inputTime_.begin() + static_cast<long>(count));
}

void ConsoleEcu::Parse(LineOutput& out) {
    // Each pass either returns to wait for more bytes or removes at least one, so the loop ends;
    // bytes behind a finished frame are taken up in the same call.
    for (;;) {
        const auto start = input_.find(kFrameStart);
        if (start == std::string::npos) {
            Drop(input_.size());
            return;
        }
        Drop(start);
        if (input_.size() < 2)
            return;
        std::size_t length = 0;
        switch (input_[1]) {
        case kPresenceCommand:
            length = kPresenceLength;
            break;
        case kCalibrationCodeCommand:
        case kConsoleCodeCommand:
        case kCodeVCommand:
        case kPasswordAddressCommand:
        case kStreamStartCommand:
        case kReadBlockCommand:
        case kPasswordCommand:
            length = kCommandFrameLength;
            break;
        case kWriteBlockCommand: {
            if (input_.size() < kCountAt + kCountDigits)
                return;
            std::uint32_t count = 0;
            if (!ReadHex(input_, kCountAt, kCountDigits, count)) {
                Drop(1);
                continue;
            }
            // Two hex digits per data byte: a count of 3 makes the frame 6 characters longer than
            // a plain command.
            length = kCommandFrameLength + 2 * count;
            break;
        }
        default:
            Drop(1);
            continue;
        }
        // Arguments are digits: a ':' among them starts another frame.
        const auto colon = input_.find(kFrameStart, 2);
        // Tested before waiting for the full length, so a cut-off frame doesn't hold up the one
        // after it. The last position is left out because a checksum may itself be 0x3A, the code
        // of ':'.
        if (colon != std::string::npos && colon < std::min(input_.size(), length - 1)) {
            Drop(1);
            continue;
        }
        if (input_.size() < length)
            return;
        if (static_cast<std::uint8_t>(input_[length - 1]) != Checksum(input_, length - 1)) {
            // No answer; look for the next frame inside these bytes.
            Drop(1);
            continue;
        }
        ReceivedFrame frame;
        frame.text = input_.substr(0, length);
        frame.firstByte = inputTime_.front();
        frame.lastByte = inputTime_[length - 1];
        frame.bursts = static_cast<int>(
            std::set<long>(inputBurst_.begin(), inputBurst_.begin() + static_cast<long>(length))
                .size());
        {
            // The lock ends with this block because Handle takes it again. Recording comes first,
            // so whoever sees the answer also finds the frame in Frames().
            std::lock_guard guard(lock_);
            frames_.push_back(frame);
        }
        Drop(length);
        Handle(frame.text, out);
    }
}

void ConsoleEcu::Reply(std::string body, LineOutput& out) {
    // Counted from 1, before the faults look at it, so badChecksumEvery = 3 hits replies 3, 6 and
    // 9.
    ++replies_;
    if (Refused(letter_))
        body = kRefusal;
    if (options_.faults.lowerCase)
        for (char& c : body)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    else if (options_.faults.lowerDigits)
        for (std::size_t i = kReplyHeadLength; i < body.size(); ++i)
            body[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(body[i])));
    // Taken after the case changes, so a lower-case reply still carries a matching checksum. The
    // else below keeps a reply that both faults select at a single increment.
    std::uint8_t checksum = Checksum(body, body.size());
    if (options_.faults.badChecksumEvery > 0 && replies_ % options_.faults.badChecksumEvery == 0)
        ++checksum;
    else if (options_.faults.badChecksumFor.find(letter_) != std::string::npos)
        ++checksum;
    body += static_cast<char>(checksum);
    if (options_.faults.staleByteAt == replies_)
        body.insert(body.begin(), kStaleByte);
    // replyBytes_ runs on from reply to reply and counts checksum and stale byte too: with
    // dropEvery = 10 and replies of 6 bytes, the second loses its fourth byte.
    if (options_.faults.dropEvery > 0) {
        std::string kept;
        for (const char c : body)
            if (++replyBytes_ % options_.faults.dropEvery != 0)
                kept += c;
        body = kept;
    }
    out.Send(body);
}

void ConsoleEcu::Handle(const std::string& frame, LineOutput& out) {
    const char letter = frame[1];
    letter_ = letter;
    if (options_.faults.noAnswer.find(letter) != std::string::npos)
        return;
    // This test and the one above come before the streaming check, so a presence check silenced
    // here doesn't end a stream either.
    if (options_.faults.muteAfter > 0 && replies_ >= options_.faults.muteAfter)
        return;
    std::lock_guard guard(lock_);
    if (streaming_) {
        // While streaming only the presence check is heard; it ends the stream.
        if (letter == kPresenceCommand) {
            streaming_ = false;
            Reply(kAck, out);
        }
        return;
    }
    switch (letter) {
    case kPresenceCommand:
        Reply(kAck, out);
        break;
    case kCalibrationCodeCommand:
        Reply(kAck + options_.calibrationCode, out);
        break;
    case kConsoleCodeCommand: {
        std::string code = options_.consoleCode;
        // Just the last character changes, so the code keeps its length and is sure to differ:
        // CNS00001 becomes CNS00000.
        if (++consoleCodeQueries_ == options_.faults.wrongCodeAt)
            code.back() = code.back() == '0' ? '1' : '0';
        Reply(kAck + code, out);
        break;
    }
    case kCodeVCommand:
        Reply(kAck + options_.codeV, out);
        break;
    case kPasswordAddressCommand: {
        std::string body = kAck;
        for (int shift = 24; shift >= 0; shift -= 8)
            AppendHexByte(body, static_cast<std::uint8_t>(options_.passwordAddress >> shift));
        Reply(body, out);
        break;
    }
    case kStreamStartCommand:
        Reply(kAck, out);
        // A refused start must leave streaming_ clear, or Handle would ignore the commands that
        // follow.
        if (Refused(letter))
            break;
        streaming_ = true;
        stalled_ = false;
        streamStart_ = SimClock::now();
        nextFrame_ = streamStart_;
        streamFrames_ = 0;
        break;
    case kReadBlockCommand: {
        std::uint32_t address = 0;
        std::uint32_t count = 0;
        if (!ReadHex(frame, kArgumentsAt, kAddressDigits, address) ||
            !ReadHex(frame, kCountAt, kCountDigits, count) || count > kMaxBlockCount)
            break;
        if (!unlocked_ && memory_.IsProtected(address, count)) {
            Reply(kPasswordRequest, out);
            break;
        }
        // Brings the sweep up to date before the read below. Comparing the difference avoids
        // address + count, which could wrap. A read of 0x20 bytes at 0x00020A00 covers 0x00020A10,
        // since 0x10 < 0x20.
        if (options_.throttleSweep && options_.throttleAddress >= address &&
            options_.throttleAddress - address < count)
            SweepThrottle();
        std::string body = kAck;
        for (const auto byte : memory_.Read(address, count))
            AppendHexByte(body, byte);
        Reply(body, out);
        break;
    }
    case kPasswordCommand:
        // Assigned on each attempt, so a wrong password locks again what an earlier one opened.
        unlocked_ = frame.compare(kArgumentsAt, kPasswordLength, Password()) == 0 &&
                    frame.compare(kArgumentsAt + kPasswordLength, 2, kPasswordArgument) == 0;
        Reply(unlocked_ ? kAck : kRefusal, out);
        break;
    case kWriteBlockCommand: {
        std::uint32_t address = 0;
        std::uint32_t count = 0;
        if (!ReadHex(frame, kArgumentsAt, kAddressDigits, address) ||
            !ReadHex(frame, kCountAt, kCountDigits, count))
            break;
        // All digits are decoded before memory changes, so a bad one leaves it as it was and gets
        // no answer.
        std::vector<std::uint8_t> bytes(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint32_t byte = 0;
            if (!ReadHex(frame, kCountAt + kCountDigits + 2 * i, 2, byte))
                return;
            bytes[i] = static_cast<std::uint8_t>(byte);
        }
        // A single zero at the block's start is a clear command: the 16 flag bytes from offset 8
        // are zeroed and the addressed byte itself isn't written.
        if (address == kDiagnosticStart && count == 1 && bytes[0] == 0x00)
            memory_.Write(kDiagnosticStart + 8, std::vector<std::uint8_t>(16, 0x00));
        else
            memory_.WriteFromLink(address, bytes);
        Reply(kAck, out);
        break;
    }
    default:
        break;
    }
}

void ConsoleEcu::OnTick(SimClock::time_point now, LineOutput& out) {
    std::lock_guard guard(lock_);
    if (!streaming_ || stalled_ || !out.Idle() || now < nextFrame_)
        return;
    // By frame, the time comes from the frame's number: at 20 ms the third frame has streamFrames_
    // = 2 and carries the values of 0.04 s, late or not. An interval of 0 would freeze that at
    // zero, so 20 stands in for it.
    const double seconds =
        options_.valuesByFrame
            ? streamFrames_ * (options_.frameIntervalMs > 0 ? options_.frameIntervalMs : 20) /
                  1000.0
            : std::chrono::duration<double>(now - streamStart_).count();
    ++streamFrames_;
    std::string frame = kFrameStart + layout_.FrameDigits(seconds);
    std::uint8_t checksum = Checksum(frame, frame.size());
    ++framesSent_;
    if (options_.faults.badFrameEvery > 0 && framesSent_ % options_.faults.badFrameEvery == 0)
        ++checksum;
    frame += static_cast<char>(checksum);
    if (options_.faults.frameNoiseEvery > 0 && framesSent_ % options_.faults.frameNoiseEvery == 0)
        frame.insert(0, kFrameNoise);
    out.Send(frame);
    // Counted from now, not from the planned time, so a late tick shifts later frames instead of
    // causing a burst: due at 20, sent at 27, next at 47.
    nextFrame_ = now + std::chrono::milliseconds(options_.frameIntervalMs);
    // streaming_ stays set during a stall, so it still takes the presence check to end the stream.
    if (options_.faults.stallAfter > 0 && framesSent_ >= options_.faults.stallAfter)
        stalled_ = true;
    if (options_.faults.closeAfter > 0 && framesSent_ >= options_.faults.closeAfter) {
        streaming_ = false;
        out.CloseLine();
    }
}

} // namespace ecusim
