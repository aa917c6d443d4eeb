// The programs' starts as a user sees them, each against its reference in the same run:
//   - the first paint of dravina's and fessolt's main windows on a private Xvfb (xcb), against
//     a minimal QMainWindow with a menu and a status bar at the same window size, and the peak
//     resident memory one second after that paint;
//   - `dravina --version` and `dravina identify` (on an unpaced stand-in ECU) against a Qt Core
//     program that starts and ends.
// Every figure is the median of RUNS runs, the programs taking turns.
//   bench_startup_paint [RUNS [DRAVINA FESSOLT]]   (default 15, the programs of this build)
//
// A first paint is the first drawing the X server's Damage extension reports on a shown window
// of the program that is wider than 100 pixels: Qt's windows have no background of their own, so
// that is the program's first frame, not the server clearing the window.

#include "bench/startup/StartupProbe.h"
#include "console/shell/ConsoleSettings.h"
#include "console/shell/SettingsFields.h"

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "bench_startup_paint: %s\n", what.c_str());
    std::exit(1);
}

struct Program {
    std::vector<std::string> argv;
    std::vector<std::string> env; // added to this process's environment
    std::string folder;           // the working folder; empty: this one
};

pid_t Spawn(const Program& program, bool quiet) {
    const pid_t pid = ::fork();
    if (pid < 0)
        Fail("fork");
    if (pid == 0) {
        for (const std::string& entry : program.env)
            ::putenv(const_cast<char*>(entry.c_str()));
        if (!program.folder.empty() && ::chdir(program.folder.c_str()) != 0)
            std::_Exit(126);
        if (quiet) {
            std::freopen("/dev/null", "w", stdout);
            std::freopen("/dev/null", "w", stderr);
        }
        std::vector<char*> argv;
        for (const std::string& arg : program.argv)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        std::_Exit(127);
    }
    return pid;
}

int Wait(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A private X server with the Damage extension, watching every top-level window.
class PrivateX {
public:
    PrivateX() {
        int fds[2];
        if (::pipe(fds) != 0)
            Fail("pipe");
        server_ = ::fork();
        if (server_ == 0) {
            ::close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            std::freopen("/dev/null", "w", stderr);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24",
                     "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            std::_Exit(127);
        }
        ::close(fds[1]);
        std::string number;
        char c;
        while (::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (number.empty())
            Fail("Xvfb did not start");
        display_ = ":" + number;
        connection_ = xcb_connect(display_.c_str(), nullptr);
        if (xcb_connection_has_error(connection_))
            Fail("cannot connect to " + display_);
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const xcb_query_extension_reply_t* damage =
            xcb_get_extension_data(connection_, &xcb_damage_id);
        if (!damage || !damage->present)
            Fail("the X server has no Damage extension");
        damageNotify_ = damage->first_event + XCB_DAMAGE_NOTIFY;
        free(xcb_damage_query_version_reply(connection_,
                                            xcb_damage_query_version(connection_, 1, 1), nullptr));
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_);
    }
    ~PrivateX() {
        xcb_disconnect(connection_);
        ::kill(server_, SIGTERM);
        Wait(server_);
    }
    PrivateX(const PrivateX&) = delete;
    PrivateX& operator=(const PrivateX&) = delete;

    const std::string& Display() const { return display_; }

    struct Paint {
        double ms = 0;
        int width = 0;
        int height = 0;
        pid_t pid = 0;
    };
    // Starts `program` and waits for its first paint on a shown window wider than 100 pixels.
    Paint FirstPaint(const Program& program) {
        std::map<xcb_window_t, bool> mapped;
        const Clock::time_point start = Clock::now();
        Paint paint;
        paint.pid = Spawn(program, true);
        const Clock::time_point limit = start + std::chrono::seconds(20);
        while (Clock::now() < limit) {
            pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
            ::poll(&fd, 1, 50);
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                const std::unique_ptr<xcb_generic_event_t, decltype(&free)> owned(event, free);
                const uint8_t type = event->response_type & 0x7f;
                if (type == XCB_CREATE_NOTIFY) {
                    const auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
                    mapped[created->window] = false;
                    xcb_damage_create(connection_, xcb_generate_id(connection_), created->window,
                                      XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                    xcb_flush(connection_);
                } else if (type == XCB_MAP_NOTIFY) {
                    mapped[reinterpret_cast<xcb_map_notify_event_t*>(event)->window] = true;
                } else if (type == damageNotify_) {
                    const auto* damage = reinterpret_cast<xcb_damage_notify_event_t*>(event);
                    if (!mapped[damage->drawable] || damage->geometry.width <= 100)
                        continue;
                    paint.ms = Ms(Clock::now() - start);
                    paint.width = damage->geometry.width;
                    paint.height = damage->geometry.height;
                    return paint;
                }
            }
            if (xcb_connection_has_error(connection_))
                Fail("the X connection broke");
            int status = 0;
            if (::waitpid(paint.pid, &status, WNOHANG) == paint.pid)
                Fail(program.argv[0] + " ended before its window was painted");
        }
        Fail(program.argv[0] + " painted no window in 20 s");
    }

private:
    pid_t server_ = 0;
    std::string display_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    uint8_t damageNotify_ = 0;
};

struct Window {
    std::vector<double> paintMs;
    std::vector<double> peakKb;
    int width = 0;
    int height = 0;
};

// One run of a window program: its first paint, its peak memory a second later, then its end.
void RunWindow(PrivateX& x, const Program& program, Window& into) {
    const PrivateX::Paint paint = x.FirstPaint(program);
    ::usleep(1000 * 1000);
    into.paintMs.push_back(paint.ms);
    into.peakKb.push_back(
        static_cast<double>(probe::PeakKb("/proc/" + std::to_string(paint.pid) + "/status")));
    into.width = paint.width;
    into.height = paint.height;
    ::kill(paint.pid, SIGTERM);
    Wait(paint.pid);
}

double RunCommand(const Program& program, int expected) {
    const Clock::time_point start = Clock::now();
    const int status = Wait(Spawn(program, true));
    const double ms = Ms(Clock::now() - start);
    if (status != expected)
        Fail(program.argv[0] + " " + program.argv[1] + " ended with " + std::to_string(status));
    return ms;
}

// The stand-in ECU on a pseudo-terminal, serving until its standard input closes.
struct Ecu {
    pid_t pid = 0;
    int input = -1;
    std::string line;

    Ecu(const std::string& ecusim, const std::string& device) {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0)
            Fail("pipe");
        pid = ::fork();
        if (pid == 0) {
            ::dup2(in[0], STDIN_FILENO);
            ::dup2(out[1], STDOUT_FILENO);
            ::close(in[1]);
            ::close(out[0]);
            ::execl(ecusim.c_str(), ecusim.c_str(), "console", "--device", device.c_str(),
                    static_cast<char*>(nullptr));
            std::_Exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        input = in[1];
        std::string text;
        char c;
        while (::read(out[0], &c, 1) == 1 && c != '\n')
            text += c;
        ::close(out[0]);
        if (text.rfind("ready ", 0) != 0)
            Fail("ecusim did not start: " + text);
        line = text.substr(6);
    }
    ~Ecu() {
        ::close(input);
        Wait(pid);
    }
};

std::string Here(const char* name) {
    return (fs::canonical("/proc/self/exe").parent_path() / name).string();
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const std::string dravina = argc > 3 ? fs::absolute(argv[2]).string() : DRAVINA_PATH;
    const std::string fessolt = argc > 3 ? fs::absolute(argv[3]).string() : FESSOLT_PATH;
    const std::string minimal = Here("bench_startup_minimal");
    const std::string floor = Here("bench_startup_floor");

    std::string pattern = (fs::temp_directory_path() / "dravina-paint-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        Fail("mkdtemp");
    const fs::path work = pattern;
    const fs::path home = work / "home", runtime = work / "runtime", start = work / "start";
    fs::create_directories(home);
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    const fs::path bare = work / "bare";
    const std::string device = "CNS_DEMO0001$01.DCN";
    // A workshop's start: the console's device file and the English messages remembered; and a
    // first start, with the messages but no device yet.
    for (const fs::path& folder : {start, bare}) {
        fs::create_directories(folder);
        for (const std::string file : {"English.dvl", device.c_str()})
            fs::copy_file(fs::path(DRAVINA_DATA_DIR) / file, folder / file);
        console::ConsoleSettings settings;
        settings.Open(folder.string());
        console::SettingsFields fields;
        settings.ReadSettings(fields);
        if (folder == start)
            fields.ConsoleDeviceFile = (folder / device).string();
        fields.MessagesFile = (folder / "English.dvl").string();
        fields.SerialSettings.portName = "COM1";
        settings.WriteSettings(fields, nullptr);
    }

    PrivateX x;
    const std::vector<std::string> env = {"DISPLAY=" + x.Display(),
                                          "QT_QPA_PLATFORM=xcb",
                                          "HOME=" + home.string(),
                                          "XDG_RUNTIME_DIR=" + runtime.string(),
                                          "XDG_CONFIG_HOME=" + (home / ".config").string(),
                                          "XDG_DATA_HOME=" + (home / ".local/share").string(),
                                          "LANG=C.UTF-8"};
    const Program dravinaWindow{{dravina, "--start-folder", start.string()}, env, ""};
    const Program bareWindow{{dravina, "--start-folder", bare.string()}, env, ""};
    const Program fessoltWindow{{fessolt}, env, start.string()};

    // The first run of each only learns the window's size and warms the caches.
    Window dravinaRuns, bareRuns, fessoltRuns, warm;
    RunWindow(x, dravinaWindow, warm);
    const Program minimalAsDravina{
        {minimal, std::to_string(warm.width), std::to_string(warm.height)}, env, ""};
    RunWindow(x, fessoltWindow, warm);
    const Program minimalAsFessolt{
        {minimal, std::to_string(warm.width), std::to_string(warm.height)}, env, ""};
    RunWindow(x, minimalAsDravina, warm);
    Window minimalDravina, minimalFessolt;
    for (int i = 0; i < runs; ++i) {
        RunWindow(x, dravinaWindow, dravinaRuns);
        RunWindow(x, minimalAsDravina, minimalDravina);
        RunWindow(x, bareWindow, bareRuns);
        RunWindow(x, fessoltWindow, fessoltRuns);
        RunWindow(x, minimalAsFessolt, minimalFessolt);
    }
    if (minimalDravina.width != dravinaRuns.width || minimalDravina.height != dravinaRuns.height ||
        bareRuns.width != dravinaRuns.width || bareRuns.height != dravinaRuns.height ||
        minimalFessolt.width != fessoltRuns.width || minimalFessolt.height != fessoltRuns.height)
        Fail("the minimal window did not take the programs' sizes");

    // The commands, with no display at all.
    const std::vector<std::string> noDisplay = {"DISPLAY=",
                                                "WAYLAND_DISPLAY=",
                                                "HOME=" + home.string(),
                                                "XDG_CONFIG_HOME=" + (home / ".config").string(),
                                                "XDG_DATA_HOME=" + (home / ".local/share").string(),
                                                "LANG=C.UTF-8"};
    const Ecu ecu(ECUSIM_PATH, (start / device).string());
    const Program version{{dravina, "--version"}, noDisplay, ""};
    const Program core{{floor}, noDisplay, ""};
    const Program identify{{dravina, "identify", "--start-folder", start.string(), "--port",
                            "COM1=" + ecu.line, "--record-db", (work / "records.sqlite").string()},
                           noDisplay,
                           ""};
    std::vector<double> versionMs, floorMs, identifyMs;
    RunCommand(identify, 0);
    for (int i = 0; i < runs * 2; ++i) {
        floorMs.push_back(RunCommand(core, 0));
        versionMs.push_back(RunCommand(version, 0));
        identifyMs.push_back(RunCommand(identify, 0));
    }

    const auto window = [](const char* name, const Window& program, const Window& reference) {
        const double paint = Median(program.paintMs), base = Median(reference.paintMs);
        const double peak = Median(program.peakKb), basePeak = Median(reference.peakKb);
        std::printf("%s: first paint %.1f ms, minimal window %.1f ms (%dx%d): %.2fx; "
                    "peak RSS 1 s later %.1f MB, minimal %.1f MB: %.2fx\n",
                    name, paint, base, program.width, program.height, paint / base, peak / 1024,
                    basePeak / 1024, peak / basePeak);
    };
    std::printf("medians of %d runs\n", runs);
    window("dravina", dravinaRuns, minimalDravina);
    window("dravina, no device yet", bareRuns, minimalDravina);
    window("fessolt", fessoltRuns, minimalFessolt);
    const double base = Median(floorMs);
    std::printf("QCoreApplication start and exit: %.2f ms (medians of %d runs)\n", base, runs * 2);
    std::printf("dravina --version: %.2f ms: %.2fx\n", Median(versionMs), Median(versionMs) / base);
    std::printf("dravina identify, unpaced ECU: %.2f ms: %.2fx\n", Median(identifyMs),
                Median(identifyMs) / base);
    fs::remove_all(work);
    return 0;
}
