/*
 * Opens the two ends of a pseudo-terminal, puts them in raw mode and makes the master
 * non-blocking, so that a serving thread cannot hang in a read or write.
 */
#include "tools/ecusim/PtyPair.h"

#include <fcntl.h>
#include <stdexcept>
#include <stdlib.h>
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
    // O_NOCTTY keeps the terminal from becoming the process's controlling one.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0)
        throw std::runtime_error("posix_openpt failed");
    char name[128] = {};
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0 ||
        ::ptsname_r(master_, name, sizeof name) != 0) {
        ::close(master_);
        // A constructor that throws gets no destructor call, so each failure path closes the
        // master itself.
        throw std::runtime_error("cannot set up the pseudo-terminal");
    }
    slavePath_ = name;
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) {
        ::close(master_);
        throw std::runtime_error("cannot open " + slavePath_);
    }
    MakeRaw(master_);
    MakeRaw(slave_);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyPair::~PtyPair() {
    CloseMaster();
    if (slave_ >= 0)
        ::close(slave_);
}

void PtyPair::CloseMaster() {
    if (master_ >= 0) {
        ::close(master_);
        // The -1 makes a second call, such as the destructor's, do nothing.
        master_ = -1;
    }
}

} // namespace ecusim
