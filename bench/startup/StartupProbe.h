#pragma once

// Start-up and memory probe shared by the two programs' benchmarks. The parent starts the
// benchmark binary again as a child (exec, so dynamic loading counts), which builds the
// program's main window exactly as its main does and reports through a pipe:
//   "shown <ns>"  the monotonic clock once the shown window's first events were served
//   "peak <kB>"   the child's peak resident memory after its work (streaming, downloading)
//   "filled <n>"  how many of its results show the work really ran

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace probe {

inline long long NowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// The peak resident set (VmHWM) of a process, in kB: this one's unless a status file is named.
inline long PeakKb(const std::string& status = "/proc/self/status") {
    std::ifstream in(status);
    std::string key;
    long value = 0;
    while (in >> key) {
        if (key == "VmHWM:") {
            in >> value;
            return value;
        }
        in.ignore(4096, '\n');
    }
    return 0;
}

inline void Report(int fd, const std::string& line) {
    const std::string text = line + "\n";
    if (::write(fd, text.data(), text.size()) < 0)
        std::_Exit(3);
}

struct Run {
    double shownMs = 0;
    long peakKb = 0;
    int filled = 0;
};

// Runs `self --child <work> <fd> args...` and reads its report.
inline Run RunChild(const std::string& self, bool work, const std::vector<std::string>& args) {
    int fds[2];
    if (::pipe(fds) != 0)
        std::exit(1);
    const long long start = NowNs();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::vector<std::string> all = {self, "--child", work ? "work" : "show",
                                        std::to_string(fds[1])};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::execv(self.c_str(), argv.data());
        std::_Exit(127);
    }
    ::close(fds[1]);
    std::string text;
    char buf[256];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    Run run;
    long long shown = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        if (line.rfind("shown ", 0) == 0)
            shown = std::stoll(line.substr(6));
        else if (line.rfind("filled ", 0) == 0)
            run.filled = std::stoi(line.substr(7));
        else if (line.rfind("peak ", 0) == 0)
            run.peakKb = std::stol(line.substr(5));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    run.shownMs = shown ? static_cast<double>(shown - start) / 1e6 : -1;
    return run;
}

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace probe
