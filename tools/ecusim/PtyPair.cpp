#include "tools/ecusim/PtyPair.h"

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <stdlib.h>
#include <sys/inotify.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>

namespace ecusim {

namespace {

void MakeRaw(int fd) {
    termios t{};
    if (::tcgetattr(fd, &t) != 0)
        return;
    ::cfmakeraw(&t);
    t.c_cflag |= CREAD | CLOCAL;
    ::tcsetattr(fd, TCSANOW, &t);
}

} // namespace

PtyPair::PtyPair() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0)
        throw std::runtime_error("posix_openpt failed");
    char name[128] = {};
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0 ||
        ::ptsname_r(master_, name, sizeof name) != 0) {
        ::close(master_);
        throw std::runtime_error("cannot set up the pseudo-terminal");
    }
    slavePath_ = name;
    // The slave's settings belong to the pair, not to a descriptor: set once, they outlast
    // every close until the master goes.
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        ::close(master_);
        throw std::runtime_error("cannot open " + slavePath_);
    }
    MakeRaw(master_);
    MakeRaw(slave);
    ::close(slave);
    // The master tells of a hang-up but not of the next opening: the file system does.
    watch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch_ < 0 || ::inotify_add_watch(watch_, name, IN_OPEN) < 0) {
        const int error = errno;
        if (watch_ >= 0)
            ::close(watch_);
        ::close(master_);
        throw std::runtime_error("cannot watch " + slavePath_ +
                                 " for its opening: " + std::to_string(error));
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    slaveOpen_ = AskSlaveOpen();
}

PtyPair::~PtyPair() {
    CloseMaster();
    if (watch_ >= 0)
        ::close(watch_);
}

void PtyPair::CloseMaster() {
    if (master_ >= 0) {
        ::close(master_);
        // The -1 makes a second call, such as the destructor's, do nothing.
        master_ = -1;
    }
}

bool PtyPair::AskSlaveOpen() const {
    if (master_ < 0)
        return false;
    pollfd p{master_, 0, 0};
    return ::poll(&p, 1, 0) >= 0 && (p.revents & POLLHUP) == 0;
}

pollfd PtyPair::Waiting(short events) const {
    if (master_ < 0)
        return {-1, 0, 0};
    if (slaveOpen_)
        return {master_, events, 0};
    return {watch_, POLLIN, 0};
}

bool PtyPair::Woke(const pollfd& entry) {
    if (entry.fd < 0 || entry.revents == 0)
        return false;
    if (entry.fd == watch_) {
        char events[4096];
        while (::read(watch_, events, sizeof events) > 0) {
        }
        // Asked after the events were taken: an opening after this wakes the watch again.
        slaveOpen_ = AskSlaveOpen();
        return false;
    }
    // Bytes the last holder wrote before letting go are still there to read.
    if ((entry.revents & POLLHUP) && !(entry.revents & POLLIN))
        slaveOpen_ = AskSlaveOpen();
    return entry.fd == master_;
}

} // namespace ecusim
