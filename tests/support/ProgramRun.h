#pragma once

#include "tests/support/TempFolder.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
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
    bool signalled = false;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        const auto elapsed = std::chrono::steady_clock::now() - start;
        if (setting.signal != 0 && !signalled && elapsed >= setting.signalAfter) {
            ::kill(pid, setting.signal);
            signalled = true;
        }
        if (elapsed > setting.limit) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadWholeFile(outPath);
    run.err = ReadWholeFile(errPath);
    return run;
}
