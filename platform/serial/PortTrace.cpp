/*
 * Gathers the bytes a port reads and writes into bursts and writes each burst to the serial trace
 * as one line of hex and text. Add collects bytes, Begin opens a burst and Emit writes it out and
 * clears it; direction_ is '<' or '>' while a burst is open and 0 otherwise. Closing, a state
 * change or a purge emits the open burst first, so the trace keeps the order in which things
 * happened. Bytes marked secret are masked as they are collected, so the buffers never hold them.
 */
#include "platform/serial/PortTrace.h"

#include "platform/serial/SerialTrace.h"

#include <system_error>

namespace platform {

namespace {

// A burst ends when the line has been quiet this long: the next bytes are another exchange.
constexpr auto kPause = std::chrono::milliseconds(50);
// A line never holds more, so that an endless stream still reaches the file as it goes.
constexpr std::size_t kLineBytes = 512;
// Secret bytes show as this, however many there are, so that not even their count is told.
constexpr char kHidden[] = "********";

const char* ParityName(Parity parity) {
    switch (parity) {
    case Parity::None:
        return "none";
    case Parity::Even:
        return "even";
    case Parity::Odd:
        return "odd";
    case Parity::Mark:
        return "mark";
    case Parity::Space:
        return "space";
    }
    return "?";
}

const char* XonXoff(const PortState& state) {
    if (state.xonOutput && state.xonInput)
        return "on";
    if (state.xonOutput)
        return "output";
    if (state.xonInput)
        return "input";
    return "off";
}

std::string CountNote(std::size_t done, std::size_t count, bool ok) {
    return "(" + std::to_string(done) + " of " + std::to_string(count) + (ok ? ")" : ", failed)");
}

} // namespace

int PortTrace::Number() {
    // Zero means no number yet; a new trace generation also needs a fresh one, as the old number
    // belonged to the earlier trace.
    if (number_ == 0 || numberGeneration_ != SerialTrace::Generation()) {
        number_ = SerialTrace::NextPortNumber();
        numberGeneration_ = SerialTrace::Generation();
    }
    return number_;
}

void PortTrace::Event(Clock::time_point when, const std::string& text) {
    SerialTrace::Append(when, "#" + std::to_string(Number()) + " " + text);
}

void PortTrace::Opened(const std::string& name, const std::string& device) {
    // Makes Number take a new one, so two openings of the same port stay apart in the trace.
    number_ = 0;
    Event(Clock::now(), "open " + device + (name != device ? " (" + name + ")" : std::string()));
}

void PortTrace::LowLatency(int error) {
    Event(Clock::now(), error == 0
                            ? std::string("low latency on")
                            : "low latency not offered: " + std::system_category().message(error));
}

void PortTrace::OpenFailed(const PortOpenError& error) {
    std::string text = "open failed: " + PortOpenDetail(error);
    // The text of an Other cause ends with the system's reason already.
    if (error.systemError != 0 && error.cause != PortOpenCause::Other)
        text += " (" + std::system_category().message(error.systemError) + ")";
    Event(Clock::now(), text);
}

void PortTrace::Closing() {
    Emit();
    Event(Clock::now(), "close");
}

void PortTrace::StateSet(const PortState& state, bool ok) {
    Emit();
    Event(Clock::now(), "state baud " + std::to_string(state.baudRate) + " bits " +
                            std::to_string(state.byteSize) + " parity " + ParityName(state.parity) +
                            " stop " + std::to_string(state.stopBits) + " rts/cts " +
                            (state.rtsCts ? "on" : "off") + " xon/xoff " + XonXoff(state) +
                            (ok ? "" : " failed"));
}

void PortTrace::EndBurst() {
    Emit();
}

void PortTrace::EndStale(Clock::time_point now) {
    // No timer runs here: a quiet burst stays in memory until a later call on the port. A gap of
    // exactly 50 ms still continues the burst.
    if (direction_ != 0 && now - last_ > kPause)
        Emit();
}

void PortTrace::BeforeRead() {
    EndStale(Clock::now());
    // A burst of received bytes stays open, so successive short reads can share a line.
    if (direction_ == '>')
        Emit();
}

void PortTrace::AfterRead(const void* bytes, std::size_t done, std::size_t count, bool ok,
                          Clock::time_point firstByte) {
    Add('<', static_cast<const unsigned char*>(bytes), done, firstByte, false);
    if (done < count || !ok) {
        // Emit does nothing without an open burst, so a read that got no bytes opens an empty one
        // to carry the note: 0 of 5 gives "< nothing  (0 of 5)".
        if (direction_ == 0)
            Begin('<', firstByte);
        Emit(CountNote(done, count, ok));
    }
}

void PortTrace::BeforeWrite() {
    EndStale(Clock::now());
    if (direction_ == '<')
        Emit();
}

void PortTrace::AfterWrite(const void* bytes, std::size_t done, std::size_t count, bool ok) {
    const auto now = Clock::now();
    Add('>', static_cast<const unsigned char*>(bytes), done, now, true);
    if (done < count || !ok) {
        if (direction_ == 0)
            Begin('>', now);
        Emit(CountNote(done, count, ok));
    }
}

void PortTrace::Add(char direction, const unsigned char* bytes, std::size_t count,
                    Clock::time_point when, bool secrets) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < count; ++i) {
        bool secret = false;
        if (secrets && secretLength_ != 0) {
            // The place runs on across writes and wraps at the frame length. With frames of 8 and
            // secrets at [2, 4), the eleventh byte has place 10 % 8 = 2 and is masked.
            const std::size_t at = secretAt_++ % secretLength_;
            secret = at >= secretBegin_ && at < secretEnd_;
        }
        // A change of direction or a full line ends the burst, even in the middle of one call's
        // bytes; masked bytes count towards the limit too.
        if (direction_ != direction || count_ >= kLineBytes)
            Emit();
        if (direction_ == 0)
            Begin(direction, when);
        if (secret) {
            // A run of secret bytes gets a single mask. Emit resets lastSecret_, so a run that
            // continues on a new line is masked there again.
            if (!lastSecret_) {
                if (!hex_.empty())
                    hex_ += ' ';
                hex_ += kHidden;
                text_ += kHidden;
            }
        } else {
            if (!hex_.empty())
                hex_ += ' ';
            hex_ += kDigits[bytes[i] >> 4];
            hex_ += kDigits[bytes[i] & 0x0F];
            // Only printable ASCII is shown as itself: 0x41 gives "41" and "A", 0x0D gives "0D"
            // and a dot.
            text_ += bytes[i] >= 0x20 && bytes[i] < 0x7F ? static_cast<char>(bytes[i]) : '.';
        }
        lastSecret_ = secret;
        ++count_;
        last_ = when;
    }
}

void PortTrace::Begin(char direction, Clock::time_point when) {
    direction_ = direction;
    first_ = when;
    last_ = when;
    // Remembered so that Emit can tell a burst begun under an earlier trace.
    generation_ = SerialTrace::Generation();
}

void PortTrace::Emit(const std::string& note) {
    if (direction_ == 0)
        return;
    // A burst from another generation is dropped, not written into the present trace, but the
    // fields below are still cleared.
    if (generation_ == SerialTrace::Generation()) {
        std::string text(1, direction_);
        if (count_ == 0)
            text += " nothing";
        else
            text += " " + hex_ + "  |" + text_ + "|";
        if (!note.empty())
            text += "  " + note;
        // Stamped with the burst's start, not with the moment it is written out.
        Event(first_, text);
    }
    direction_ = 0;
    count_ = 0;
    hex_.clear();
    text_.clear();
    lastSecret_ = false;
}

void PortTrace::Secret(std::size_t frameLength, std::size_t begin, std::size_t end) {
    secretLength_ = frameLength;
    secretBegin_ = begin;
    secretEnd_ = end;
    // Frames are counted from the next byte written, so call this at a frame boundary.
    secretAt_ = 0;
}

void PortTrace::EndSecret() {
    // Zero length switches masking off, and it keeps Add from taking a remainder by zero.
    secretLength_ = 0;
    secretAt_ = 0;
}

void PortTrace::SkipWritten(std::size_t count) {
    // After 3 skipped bytes of a frame, the next traced byte has place 3, so the mask still falls
    // on the right bytes if the trace starts midway.
    secretAt_ += count;
}

} // namespace platform
