// Linked into every window test. With DRAVINA_TEST_XVFB=1 in its environment the program starts
// its own Xvfb before anything else runs and puts its windows there on the xcb platform: no
// window manager, and no other test on the same server to take the keyboard focus away. With
// DRAVINA_TEST_WM=openbox the same, under that window manager. With
// DRAVINA_TEST_WESTON=1 it starts a headless weston of its own instead and puts its windows
// there on the wayland platform; without weston every test is skipped, saying why.

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

namespace {

class PrivateXServer {
public:
    PrivateXServer() {
        const char* wanted = std::getenv("DRAVINA_TEST_XVFB");
        const char* manager = std::getenv("DRAVINA_TEST_WM");
        if ((!wanted || std::strcmp(wanted, "1") != 0) && (!manager || !*manager))
            return;
        // Under a manager the screen's own pixels are kept in a file, DRAVINA_TEST_FRAMEBUFFER:
        // there a test sees what a user sees, which reading windows back through the server
        // does not always give.
        std::string screenFolder;
        if (manager && *manager) {
            char folder[] = "/tmp/dravina-screen-XXXXXX";
            if (!mkdtemp(folder))
                Fail("cannot make a folder for the screen");
            screenFolder = folder;
            setenv("DRAVINA_TEST_FRAMEBUFFER", (screenFolder + "/Xvfb_screen0").c_str(), 1);
        }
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
            if (screenFolder.empty())
                execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
                       "1280x1024x24", static_cast<char*>(nullptr));
            else
                execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-fbdir",
                       screenFolder.c_str(), "-screen", "0", "1280x1024x24",
                       static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipeFds[1]);
        const std::string number = ReadDisplayNumber(pipeFds[0]);
        close(pipeFds[0]);
        if (number.empty())
            Fail("Xvfb did not start (is the xvfb package installed?)");
        setenv("DISPLAY", (":" + number).c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        if (manager && *manager)
            StartWindowManager(manager);
    }

    ~PrivateXServer() {
        for (pid_t pid : {managerPid_, pid_}) {
            if (pid <= 0)
                continue;
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }

private:
    // DRAVINA_TEST_WM=openbox: the tests' windows under that manager, as on a desktop. It
    // says it is ready by running its start-up command, which leaves a file behind.
    void StartWindowManager(const char* manager) {
        char folder[] = "/tmp/dravina-wm-XXXXXX";
        if (!mkdtemp(folder))
            Fail("cannot make a folder for the window manager");
        const std::string ready = std::string(folder) + "/ready";
        const std::string startup = "touch " + ready;
        const pid_t parent = getpid();
        managerPid_ = fork();
        if (managerPid_ < 0)
            Fail("cannot fork");
        if (managerPid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent)
                _exit(1);
            if (FILE* quiet = std::freopen("/dev/null", "w", stderr))
                dup2(fileno(quiet), STDOUT_FILENO);
            execlp(manager, manager, "--startup", startup.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int waited = 0; access(ready.c_str(), F_OK) != 0; waited += 20) {
            if (waited > 20000 || waitpid(managerPid_, nullptr, WNOHANG) != 0)
                Fail("the window manager did not start (is it installed?)");
            usleep(20000);
        }
        unlink(ready.c_str());
        rmdir(folder);
        // It may run that command before it has taken the screen: wait until it names itself.
        for (int waited = 0; !ManagerNamed(); waited += 20) {
            if (waited > 20000)
                Fail("the window manager did not take the screen");
            usleep(20000);
        }
    }

    static bool ManagerNamed() {
        FILE* xprop = popen("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null", "r");
        if (!xprop)
            return false;
        char line[256] = {};
        const bool named = std::fgets(line, sizeof line, xprop) && std::strchr(line, '#');
        pclose(xprop);
        return named;
    }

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
    pid_t managerPid_ = 0;
};

const PrivateXServer server;

// Skips every test of the program, with the reason, when its compositor could not start.
class NoCompositor : public ::testing::Environment {
public:
    explicit NoCompositor(std::string why) : why_(std::move(why)) {}
    void SetUp() override { GTEST_SKIP() << why_; }

private:
    std::string why_;
};

class PrivateWayland {
public:
    PrivateWayland() {
        const char* wanted = std::getenv("DRAVINA_TEST_WESTON");
        if (!wanted || std::strcmp(wanted, "1") != 0)
            return;
        // The compositor's socket lives in a runtime folder of this run's alone.
        char folder[] = "/tmp/dravina-weston-XXXXXX";
        if (!mkdtemp(folder)) {
            Skip("cannot make a runtime folder");
            return;
        }
        runtime_ = folder;
        const std::string socket = "wayland-test";
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ < 0) {
            Skip("cannot fork");
            return;
        }
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent)
                _exit(1);
            if (FILE* quiet = std::freopen("/dev/null", "w", stderr))
                dup2(fileno(quiet), STDOUT_FILENO);
            setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
            execlp("weston", "weston", "--backend=headless-backend.so", "--use-pixman",
                   "--width=1280", "--height=1024", "--idle-time=0", "--no-config",
                   ("--socket=" + socket).c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // Ready once its socket takes a connection (the file is there before it listens);
        // gone at once when weston is missing.
        const std::string path = runtime_ + "/" + socket;
        for (int i = 0; !Accepts(path); ++i) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                Skip(WIFEXITED(status) && WEXITSTATUS(status) == 127
                         ? "weston is not installed (Debian's weston package)"
                         : "weston did not start");
                return;
            }
            if (i == 1000) {
                Skip("weston took no connection in 20 s");
                return;
            }
            usleep(20000);
        }
        setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
        setenv("WAYLAND_DISPLAY", socket.c_str(), 1);
        unsetenv("DISPLAY");
        setenv("QT_QPA_PLATFORM", "wayland", 1);
    }

    // Weston is left running: a QApplication that outlives this object would end the program
    // when its connection breaks. It goes with the program (its death signal).
    ~PrivateWayland() {
        if (!runtime_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(runtime_, ignored);
        }
    }

private:
    static bool Accepts(const std::string& path) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        const bool accepted =
            connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        close(fd);
        return accepted;
    }

    void Skip(const std::string& why) {
        ::testing::AddGlobalTestEnvironment(new NoCompositor("private Wayland compositor: " + why));
        // Nothing may reach another display meanwhile.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }

    std::string runtime_;
    pid_t pid_ = 0;
};

const PrivateWayland compositor;

} // namespace
