// Opens a device the way a test asks, in a process of its own (and, under setpriv, as another
// user), and reports on standard output:
//   port_open_probe try DEVICE             SerialPort::Open; "opened" or "cause C errno E DEVICE"
//   port_open_probe hold DEVICE            the same, then holds the port until its input ends
//   port_open_probe hold-exclusive DEVICE  a plain open() in exclusive mode, without the lock
//   port_open_probe plain DEVICE           a plain open(); "opened" or "errno E"
//   port_open_probe hold-plain DEVICE      a plain open(), held until its input ends; "held"
//   port_open_probe holders DEVICE         the other processes holding it, as a message names
//                                          them; "none" when there are none
#include "platform/serial/PortHolders.h"
#include "platform/serial/SerialPort.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace platform;

namespace {

void WaitForEndOfInput() {
    char c;
    while (::read(STDIN_FILENO, &c, 1) > 0) {
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    const std::string mode = argv[1];
    const std::string device = argv[2];
    if (mode == "try" || mode == "hold") {
        SerialPort port;
        if (!port.Open(device)) {
            const PortOpenError& error = port.OpenError();
            std::printf("cause %d errno %d %s\n", static_cast<int>(error.cause), error.systemError,
                        error.device.c_str());
            return 0;
        }
        std::printf(mode == "hold" ? "held\n" : "opened\n");
        std::fflush(stdout);
        if (mode == "hold")
            WaitForEndOfInput();
        return 0;
    }
    if (mode == "holders") {
        const std::string list = PortHolderList(PortHolders::Of(device));
        std::printf("%s\n", list.empty() ? "none" : list.c_str());
        return 0;
    }
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        std::printf("errno %d\n", errno);
        return 0;
    }
    if (mode == "hold-exclusive") {
        if (::ioctl(fd, TIOCEXCL) != 0)
            return 1;
        std::printf("held\n");
        std::fflush(stdout);
        WaitForEndOfInput();
        ::ioctl(fd, TIOCNXCL);
    } else if (mode == "hold-plain") {
        std::printf("held\n");
        std::fflush(stdout);
        WaitForEndOfInput();
    } else {
        std::printf("opened\n");
    }
    ::close(fd);
    return 0;
}
