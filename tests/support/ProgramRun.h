#pragma once

#include "tests/support/TempFolder.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

// What a program run as a process of its own left: its exit status (-1 when a signal ended it)
// and its two outputs.
struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
    // From the signal to the program's end, when one was sent.
    std::chrono::milliseconds signalToExit{-1};
};

struct RunSetting {
    // The folder it runs in; its outputs are kept there too.
    std::string folder;
    // Variables taken out of its environment, and variables set in it.
    std::vector<std::string> unset = {};
    std::vector<std::pair<std::string, std::string>> set = {};
    // Sent once this long has passed, when set.
    int signal = 0;
    std::chrono::milliseconds signalAfter{0};
    // It is killed after this long; no run of a test should come near it.
    std::chrono::seconds limit{120};
    // Only the three standard streams are passed on: a program that leaves a server running
    // would otherwise hold the test's pipes and terminals open after it ends.
    bool closeOthers = false;
    // When set, signalAfter counts from the first line of its output that starts with it.
    std::string signalAfterLine = {};
    // Sent with the first while the program is held still, so that both have come before it
    // can act on either.
    int secondSignal = 0;
};

// Runs `argv` with its standard input closed and waits for it.
inline ProgramRun RunProgram(const std::vector<std::string>& argv, const RunSetting& setting) {
    static std::atomic<int> serial{0};
    const std::string stem = setting.folder + "/.run" + std::to_string(++serial);
    const std::string outPath = stem + ".out", errPath = stem + ".err";
    // Everything the child needs is made before the fork: between fork and exec a child of a
    // threaded process may only make calls that take no lock.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable(*entry);
        const std::string name = variable.substr(0, variable.find('='));
        bool dropped = false;
        for (const std::string& unset : setting.unset)
            dropped = dropped || name == unset;
        for (const auto& set : setting.set)
            dropped = dropped || name == set.first;
        if (!dropped)
            environment.push_back(variable);
    }
    for (const auto& [name, value] : setting.set)
        environment.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (const std::string& variable : environment)
        envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(setting.folder.c_str()) != 0)
            ::_exit(126);
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(in, STDIN_FILENO);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        if (setting.closeOthers)
            ::close_range(3, ~0U, 0);
        ::execve(args[0], args.data(), envp.data());
        ::_exit(127);
    }
    ProgramRun run;
    if (pid < 0)
        return run;
    const auto start = std::chrono::steady_clock::now();
    std::optional<std::chrono::steady_clock::time_point> clockFrom;
    if (setting.signalAfterLine.empty())
        clockFrom = start;
    std::optional<std::chrono::steady_clock::time_point> signalled;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        const auto now = std::chrono::steady_clock::now();
        const auto elapsed = now - start;
        if (setting.signal != 0 && !clockFrom) {
            const std::string out = ReadWholeFile(outPath);
            if (out.rfind(setting.signalAfterLine, 0) == 0 ||
                out.find("\n" + setting.signalAfterLine) != std::string::npos)
                clockFrom = now;
        }
        if (setting.signal != 0 && !signalled && clockFrom &&
            now - *clockFrom >= setting.signalAfter) {
            if (setting.secondSignal != 0) {
                ::kill(pid, SIGSTOP);
                ::kill(pid, setting.signal);
                ::kill(pid, setting.secondSignal);
                ::kill(pid, SIGCONT);
            } else {
                ::kill(pid, setting.signal);
            }
            signalled = std::chrono::steady_clock::now();
        }
        if (elapsed > setting.limit) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (signalled)
        run.signalToExit = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - *signalled);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadWholeFile(outPath);
    run.err = ReadWholeFile(errPath);
    return run;
}
