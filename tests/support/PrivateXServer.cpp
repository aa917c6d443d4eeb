// Linked into every window test. With DRAVINA_TEST_XVFB=1 in its environment the program starts
// its own Xvfb before anything else runs and puts its windows there on the xcb platform: no
// window manager, and no other test on the same server to take the keyboard focus away.

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

class PrivateXServer {
public:
    PrivateXServer() {
        const char* wanted = std::getenv("DRAVINA_TEST_XVFB");
        if (!wanted || std::strcmp(wanted, "1") != 0)
            return;
        int pipeFds[2];
        if (pipe(pipeFds) != 0)
            Fail("cannot make a pipe");
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ < 0)
            Fail("cannot fork");
        if (pid_ == 0) {
            // The server goes with the test, even when the test crashes.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent)
                _exit(1);
            close(pipeFds[0]);
            if (FILE* quiet = std::freopen("/dev/null", "w", stderr))
                dup2(fileno(quiet), STDOUT_FILENO);
            const std::string fd = std::to_string(pipeFds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
                   "1280x1024x24", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipeFds[1]);
        const std::string number = ReadDisplayNumber(pipeFds[0]);
        close(pipeFds[0]);
        if (number.empty())
            Fail("Xvfb did not start (is the xvfb package installed?)");
        setenv("DISPLAY", (":" + number).c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    }

    ~PrivateXServer() {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }

private:
    // Xvfb writes the display number it took, then a newline, once it accepts clients.
    static std::string ReadDisplayNumber(int fd) {
        std::string text;
        pollfd wait{fd, POLLIN, 0};
        while (text.find('\n') == std::string::npos && poll(&wait, 1, 20000) > 0) {
            char chunk[16];
            const ssize_t got = read(fd, chunk, sizeof chunk);
            if (got <= 0)
                break;
            text.append(chunk, static_cast<size_t>(got));
        }
        const size_t end = text.find('\n');
        return end == std::string::npos ? std::string() : text.substr(0, end);
    }

    [[noreturn]] static void Fail(const char* why) {
        std::fprintf(stderr, "private X server: %s\n", why);
        std::exit(1);
    }

    pid_t pid_ = 0;
};

const PrivateXServer server;

} // namespace
