#include "platform/serial/SerialPort.h"

#include "platform/serial/PortHolders.h"
#include "platform/serial/PortNames.h"
#include "platform/serial/SerialTrace.h"
#include "platform/serial/TimeScale.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<const StopRequest*> everyPortStop{nullptr};

constexpr std::pair<int, speed_t> kSpeeds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

// An unlisted rate returns false and leaves `speed` as it was, which makes Apply refuse the state.
bool SpeedOf(int rate, speed_t& speed) {
    for (const auto& [r, s] : kSpeeds)
        if (r == rate) {
            speed = s;
            return true;
        }
    return false;
}

// Gives 0 for a speed that has no row in the table.
int RateOf(speed_t speed) {
    for (const auto& [r, s] : kSpeeds)
        if (s == speed)
            return r;
    return 0;
}

// GetState tests these flags and Apply clears them, so both must use the same sets for raw mode to
// read back as raw.
constexpr tcflag_t kRawInput = IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL;
constexpr tcflag_t kRawLocal = ECHO | ECHONL | ICANON | ISIG | IEXTEN;

// Milliseconds left until a deadline, never negative.
int MillisecondsUntil(Clock::time_point deadline) {
    // The cast drops fractions: 4.6 ms left becomes 4 and returns 5, while 0.4 ms becomes 0 and
    // counts as expired.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0)
        return 0;
    // Round up so a poll does not wake just before the deadline and spin.
    return static_cast<int>(left) + 1;
}

PortOpenCause CauseOfOpenError(int error) {
    switch (error) {
    case EBUSY:
        return PortOpenCause::Busy;
    case ENOENT:
    case ENOTDIR:
    // A device node whose hardware is not there, or a pseudo-terminal whose other end closed.
    case ENXIO:
    case ENODEV:
    case EIO:
        return PortOpenCause::NotFound;
    case EACCES:
    case EPERM:
        return PortOpenCause::NoPermission;
    case EISDIR:
        return PortOpenCause::NotSerial;
    default:
        return PortOpenCause::Other;
    }
}

} // namespace

bool SerialPort::KnowsRate(int rate) {
    speed_t speed{};
    return SpeedOf(rate, speed);
}

void SerialPort::StopEveryPortOn(const StopRequest* stop) {
    everyPortStop.store(stop);
}

const StopRequest* SerialPort::Stop() const {
    return stop_ ? stop_ : everyPortStop.load();
}

SerialPort::~SerialPort() {
    Close();
}

// With no trace started, each call costs the trace one relaxed load.
bool SerialPort::Open(const std::string& name) {
    const bool opened = OpenDevice(name);
    if (SerialTrace::Active()) [[unlikely]] {
        if (opened) {
            trace_.Opened(name, PortNames::Resolve(name).value_or(name));
            trace_.LowLatency(lowLatencyError_);
        } else
            trace_.OpenFailed(openError_);
    }
    return opened;
}

bool SerialPort::OpenDevice(const std::string& name) {
    Close();
    openError_ = {};
    const auto device = PortNames::Resolve(name);
    if (!device)
        return Refuse(PortOpenCause::UnknownName, PortNames::Quoted(name), 0);
    const int fd = ::open(device->c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        return Refuse(CauseOfOpenError(error), *device, error);
    }
    const auto refuse = [&](PortOpenCause cause, int error) {
        ::close(fd);
        return Refuse(cause, *device, error);
    };
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return refuse(PortOpenCause::Other, errno);
    if (!S_ISCHR(status.st_mode) || !::isatty(fd))
        return refuse(PortOpenCause::NotSerial, S_ISCHR(status.st_mode) ? ENOTTY : 0);
    // The lock keeps out our own programs and other careful ones, root included.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        return refuse(error == EWOULDBLOCK ? PortOpenCause::Busy : PortOpenCause::Other, error);
    }
    // Exclusive mode refuses every later open but root's, and root got past another holder's:
    // so ask whether someone else has set it. A mode that nobody holds any more was left by a
    // program killed with the port open (a pseudo-terminal keeps it while its other end
    // lives): the port is free, and this open takes it over.
    int exclusive = 0;
    if (::ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0 &&
        PortHolders::AnyBut(*device, fd))
        return refuse(PortOpenCause::Busy, EBUSY);
    if (::ioctl(fd, TIOCEXCL) != 0)
        return refuse(PortOpenCause::Other, errno);
    lowLatencyError_ = AskLowLatency(fd);
    fd_ = fd;
    timeouts_ = {};
    scale_ = TimeScale::FromEnvironment();
    return true;
}

bool SerialPort::Refuse(PortOpenCause cause, std::string device, int systemError) {
    // Asked after our own descriptor is closed; only a busy device has holders to name.
    std::vector<PortHolder> holders;
    if (cause == PortOpenCause::Busy)
        holders = PortHolders::Of(device);
    // Refused by exclusive mode with nobody holding the device: a leftover that only root's
    // open, or the device's last close, can clear.
    if (cause == PortOpenCause::Busy && systemError == EBUSY && holders.empty() &&
        !PortHolders::AnyBut(device, -1))
        cause = PortOpenCause::ExclusiveLeft;
    openError_ = {cause, std::move(device), systemError, std::move(holders)};
    return false;
}

// A USB adapter holds received bytes up to its latency timer (16 ms by default) unless the
// driver is asked for low latency; the boot protocol's echoed bytes would each wait that long.
// A driver without it (a pseudo-terminal, a plain UART) is fine: the trace says which.
int SerialPort::AskLowLatency(int fd) {
    serial_struct serial{};
    if (::ioctl(fd, TIOCGSERIAL, &serial) != 0)
        return errno;
    if ((serial.flags & ASYNC_LOW_LATENCY) == 0) {
        serial.flags |= ASYNC_LOW_LATENCY;
        if (::ioctl(fd, TIOCSSERIAL, &serial) != 0)
            return errno;
    }
    return 0;
}

void SerialPort::Close() {
    if (fd_ >= 0) {
        if (SerialTrace::Active()) [[unlikely]]
            trace_.Closing();
        // The mode belongs to the terminal, not to this descriptor: it would outlive the close
        // while anyone else (a pseudo-terminal's other end) keeps the device open.
        ::ioctl(fd_, TIOCNXCL);
        ::close(fd_);
        // Makes a second Close, such as the destructor's, do nothing.
        fd_ = -1;
    }
}

bool SerialPort::Alive() const {
    if (fd_ < 0)
        return false;
    // No events are requested, because poll reports hang-up, error and a bad descriptor
    // regardless. The zero time-out makes it return at once.
    pollfd p{fd_, 0, 0};
    if (::poll(&p, 1, 0) < 0)
        return false;
    return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0;
}

bool SerialPort::GetState(PortState& state) const {
    if (!Alive())
        return false;
    termios t{};
    if (::tcgetattr(fd_, &t) != 0)
        return false;
    // Filled in a local copy, so the caller's state is unchanged when a step fails.
    PortState s;
    // Keeps the settings that have no field of their own, for Apply to start from.
    s.native = t;
    s.baudRate = RateOf(::cfgetospeed(&t));
    switch (t.c_cflag & CSIZE) {
    case CS5:
        s.byteSize = 5;
        break;
    case CS6:
        s.byteSize = 6;
        break;
    case CS7:
        s.byteSize = 7;
        break;
    default:
        s.byteSize = 8;
        break;
    }
    // CMSPAR turns parity into a fixed bit: with PARODD it is mark, without it space.
    if (!(t.c_cflag & PARENB))
        s.parity = Parity::None;
    else if (t.c_cflag & CMSPAR)
        s.parity = (t.c_cflag & PARODD) ? Parity::Mark : Parity::Space;
    else
        s.parity = (t.c_cflag & PARODD) ? Parity::Odd : Parity::Even;
    s.stopBits = (t.c_cflag & CSTOPB) ? 2 : 1;
    s.parityCheck = (t.c_iflag & INPCK) != 0;
    s.rtsCts = (t.c_cflag & CRTSCTS) != 0;
    s.xonOutput = (t.c_iflag & IXON) != 0;
    s.xonInput = (t.c_iflag & IXOFF) != 0;
    s.xonChar = t.c_cc[VSTART];
    s.xoffChar = t.c_cc[VSTOP];
    // Raw is reported only when all these translations are off and the receiver is on with modem
    // control ignored, the same condition that Apply sets up.
    s.raw = (t.c_iflag & kRawInput) == 0 && (t.c_oflag & OPOST) == 0 &&
            (t.c_lflag & kRawLocal) == 0 && (t.c_cflag & CREAD) != 0 && (t.c_cflag & CLOCAL) != 0;
    // Where the device has no modem lines the query fails, dtr and rts stay empty, and Apply then
    // leaves the lines alone.
    int lines = 0;
    if (::ioctl(fd_, TIOCMGET, &lines) == 0) {
        s.dtr = (lines & TIOCM_DTR) != 0;
        s.rts = (lines & TIOCM_RTS) != 0;
    }
    state = s;
    return true;
}

bool SerialPort::SetState(const PortState& state) {
    if (!SerialTrace::Active()) [[likely]]
        return Apply(state);
    const bool ok = Apply(state);
    trace_.StateSet(state, ok);
    return ok;
}

bool SerialPort::Apply(const PortState& state) {
    if (!Alive())
        return false;
    speed_t speed{};
    // These ranges are checked before anything is changed, and byteSize is used as an index below:
    // 5 picks sizes[0] and 8 picks sizes[3].
    if (!SpeedOf(state.baudRate, speed) || state.byteSize < 5 || state.byteSize > 8 ||
        (state.stopBits != 1 && state.stopBits != 2))
        return false;
    // Edits a copy of the state as read, so flags not handled here keep their values.
    termios t = state.native;
    if (::cfsetispeed(&t, speed) != 0 || ::cfsetospeed(&t, speed) != 0)
        return false;
    constexpr tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    t.c_cflag = (t.c_cflag & ~CSIZE) | sizes[state.byteSize - 5];
    // Cleared together first, so that no bit of the former parity mixes with the new one.
    t.c_cflag &= ~(PARENB | PARODD | CMSPAR);
    switch (state.parity) {
    case Parity::None:
        break;
    case Parity::Even:
        t.c_cflag |= PARENB;
        break;
    case Parity::Odd:
        t.c_cflag |= PARENB | PARODD;
        break;
    case Parity::Mark:
        t.c_cflag |= PARENB | CMSPAR | PARODD;
        break;
    case Parity::Space:
        t.c_cflag |= PARENB | CMSPAR;
        break;
    }
    if (state.stopBits == 2)
        t.c_cflag |= CSTOPB;
    else
        t.c_cflag &= ~CSTOPB;
    if (state.parityCheck)
        t.c_iflag |= INPCK;
    else
        t.c_iflag &= ~INPCK;
    if (state.rtsCts)
        t.c_cflag |= CRTSCTS;
    else
        t.c_cflag &= ~CRTSCTS;
    t.c_iflag &= ~(IXON | IXOFF);
    if (state.xonOutput)
        t.c_iflag |= IXON;
    if (state.xonInput)
        t.c_iflag |= IXOFF;
    t.c_cc[VSTART] = state.xonChar;
    t.c_cc[VSTOP] = state.xoffChar;
    // A false `raw` does not switch line editing on; it leaves these flags as they are in
    // `native`.
    if (state.raw) {
        t.c_iflag &= ~kRawInput;
        t.c_oflag &= ~OPOST;
        t.c_lflag &= ~kRawLocal;
        t.c_cflag |= CREAD | CLOCAL;
    }
    // TCSANOW applies the change at once, without waiting for queued output to be sent.
    if (::tcsetattr(fd_, TCSANOW, &t) != 0)
        return false;
    if (state.dtr || state.rts) {
        int lines = 0;
        // The current lines are read first because TIOCMSET writes the whole set; the ones not
        // asked for must keep their values.
        if (::ioctl(fd_, TIOCMGET, &lines) == 0) {
            if (state.dtr)
                lines = *state.dtr ? (lines | TIOCM_DTR) : (lines & ~TIOCM_DTR);
            // With RTS/CTS flow control the driver moves RTS itself, so a requested level is
            // ignored.
            if (state.rts && !state.rtsCts)
                lines = *state.rts ? (lines | TIOCM_RTS) : (lines & ~TIOCM_RTS);
            ::ioctl(fd_, TIOCMSET, &lines);
        }
    }
    return true;
}

// The time-outs live here, not in the driver: no need to ask the device.
bool SerialPort::GetTimeouts(PortTimeouts& timeouts) const {
    if (fd_ < 0)
        return false;
    timeouts = timeouts_;
    return true;
}

bool SerialPort::SetTimeouts(const PortTimeouts& timeouts) {
    if (fd_ < 0)
        return false;
    timeouts_ = timeouts;
    return true;
}

// The sizes are ignored. The result says whether the device is still there, so step 4 of
// OpenConfigured fails only for a closed or lost port.
bool SerialPort::SetQueueSizes(std::size_t, std::size_t) {
    return Alive();
}

bool SerialPort::Read(void* buffer, std::size_t count, std::size_t& done) {
    Clock::time_point firstByte;
    if (!SerialTrace::Active()) [[likely]]
        return ReadBytes(buffer, count, done, firstByte);
    trace_.BeforeRead();
    const bool ok = ReadBytes(buffer, count, done, firstByte);
    // When no byte came, the time the read ended takes the place of the first byte's time.
    trace_.AfterRead(buffer, done, count, ok, done > 0 ? firstByte : Clock::now());
    return ok;
}

bool SerialPort::ReadBytes(void* buffer, std::size_t count, std::size_t& done,
                           Clock::time_point& firstByte) {
    done = 0;
    if (fd_ < 0 || StopAsked())
        return false;
    auto* bytes = static_cast<unsigned char*>(buffer);
    const auto start = Clock::now();
    const bool hasTotal = timeouts_.readMultiplier != 0 || timeouts_.readConstant != 0;
    const auto total = TimeScale::Scaled(
        std::chrono::milliseconds(static_cast<std::uint64_t>(timeouts_.readMultiplier) * count +
                                  timeouts_.readConstant),
        scale_);
    const auto interval = std::chrono::milliseconds(timeouts_.readInterval);
    auto lastByte = start;
    if (count == 0)
        return true;
    // Take what is already waiting before polling: a streaming line nearly always has it.
    // Nothing yet (EAGAIN, or 0 from a line set to return at once) leaves it to the poll below,
    // which also sees a device that has gone.
    for (;;) {
        const ssize_t got = ::read(fd_, bytes, count);
        if (got > 0) {
            done = static_cast<std::size_t>(got);
            lastByte = Clock::now();
            firstByte = lastByte;
            break;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got == 0 || errno == EAGAIN)
            break;
        return false;
    }
    while (done < count) {
        int wait = -1;
        if (hasTotal)
            wait = MillisecondsUntil(start + total);
        if (timeouts_.readInterval != 0 && done > 0) {
            const int gap = MillisecondsUntil(lastByte + interval);
            wait = wait < 0 ? gap : std::min(wait, gap);
        }
        if (wait == 0)
            break;
        short revents = 0;
        const int ready = PollWith(POLLIN, wait, revents);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (StopAsked())
            return false;
        if (ready == 0)
            continue;
        if (revents & POLLIN) {
            const ssize_t got = ::read(fd_, bytes + done, count - done);
            if (got > 0) {
                if (done == 0)
                    firstByte = Clock::now();
                done += static_cast<std::size_t>(got);
                lastByte = Clock::now();
                continue;
            }
            if (got < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            // End of file or an I/O error: the other side has gone.
            return false;
        }
        if (revents & (POLLHUP | POLLERR | POLLNVAL))
            return false;
    }
    return true;
}

int SerialPort::PollWith(short events, int timeoutMs, short& revents) const {
    const StopRequest* stop = Stop();
    pollfd p[2] = {{fd_, events, 0}, {stop ? stop->Fd() : -1, POLLIN, 0}};
    const int ready = ::poll(p, stop ? 2 : 1, timeoutMs);
    revents = p[0].revents;
    return ready;
}

bool SerialPort::Write(const void* buffer, std::size_t count, std::size_t& done) {
    if (!SerialTrace::Active()) [[likely]] {
        const bool ok = WriteBytes(buffer, count, done);
        // Counts the bytes the driver took, not those asked for, so the secret range still lines
        // up if the trace is started in the middle of a frame.
        if (trace_.HasSecret()) [[unlikely]]
            trace_.SkipWritten(done);
        return ok;
    }
    trace_.BeforeWrite();
    const bool ok = WriteBytes(buffer, count, done);
    trace_.AfterWrite(buffer, done, count, ok);
    return ok;
}

bool SerialPort::WriteBytes(const void* buffer, std::size_t count, std::size_t& done) {
    done = 0;
    if (!Alive() || StopAsked())
        return false;
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    const auto start = Clock::now();
    const bool hasTotal = timeouts_.writeMultiplier != 0 || timeouts_.writeConstant != 0;
    const auto total = TimeScale::Scaled(
        std::chrono::milliseconds(static_cast<std::uint64_t>(timeouts_.writeMultiplier) * count +
                                  timeouts_.writeConstant),
        scale_);
    while (done < count) {
        const ssize_t put = ::write(fd_, bytes + done, count - done);
        if (put > 0) {
            done += static_cast<std::size_t>(put);
            continue;
        }
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0 && errno != EAGAIN)
            return false;
        const int wait = hasTotal ? MillisecondsUntil(start + total) : -1;
        if (wait == 0)
            break;
        short revents = 0;
        const int ready = PollWith(POLLOUT, wait, revents);
        if (ready < 0 && errno != EINTR)
            return false;
        if (StopAsked())
            return false;
        if (ready > 0 && (revents & (POLLHUP | POLLERR | POLLNVAL)))
            return false;
    }
    return true;
}

bool SerialPort::Flush() {
    if (!Alive())
        return false;
    // tcdrain may wait without end on a pseudo-terminal whose other side does not read, so
    // watch the output queue ourselves, for a bounded time.
    const auto bound = std::chrono::milliseconds(
        timeouts_.writeConstant != 0 ? timeouts_.writeConstant + 1000 : 5000);
    const auto deadline = Clock::now() + bound;
    for (;;) {
        int pending = 0;
        if (::ioctl(fd_, TIOCOUTQ, &pending) != 0)
            return Alive();
        if (pending <= 0)
            return Alive();
        if (Clock::now() >= deadline || !Alive() || StopAsked())
            return false;
        Sleep(1);
    }
}

// A purge does not look for a vanished device: the next read or write will.
bool SerialPort::PurgeInput() {
    // Ends the trace line here, so bytes read after the purge do not join those from before it.
    if (SerialTrace::Active()) [[unlikely]]
        trace_.EndBurst();
    return fd_ >= 0 && ::tcflush(fd_, TCIFLUSH) == 0;
}

bool SerialPort::PurgeOutput() {
    if (SerialTrace::Active()) [[unlikely]]
        trace_.EndBurst();
    return fd_ >= 0 && ::tcflush(fd_, TCOFLUSH) == 0;
}

// Clears nothing; the result tells whether the device is still there.
bool SerialPort::ClearErrors() {
    return Alive();
}

void SerialPort::Sleep(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace platform
