#pragma once

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// A program run as a process of its own with pipes on its standard input and output: its first
// output line can be awaited, and closing its input asks it to end.
class ChildProcess {
public:
    explicit ChildProcess(std::vector<std::string> argv) {
        int in[2], out[2];
        // Not inherited by the next child: a pipe end left open there would keep this child's
        // input from ever ending.
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], STDIN_FILENO);
            ::dup2(out[1], STDOUT_FILENO);
            ::close(in[1]);
            ::close(out[0]);
            std::vector<char*> args;
            for (auto& a : argv)
                args.push_back(a.data());
            args.push_back(nullptr);
            ::execvp(args[0], args.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        stdin_ = in[1];
        stdout_ = ::fdopen(out[0], "r");
    }
    ~ChildProcess() { Wait(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The next line of its output without the line end; empty once it has ended.
    std::string Line() {
        char line[512] = {};
        if (!stdout_ || !std::fgets(line, sizeof line, stdout_))
            return {};
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        return text;
    }

    // Everything it writes from here until it ends.
    std::string Rest() {
        std::string text;
        char chunk[4096];
        while (stdout_) {
            const std::size_t got = std::fread(chunk, 1, sizeof chunk, stdout_);
            if (got == 0)
                break;
            text.append(chunk, got);
        }
        return text;
    }

    // Its process id while it runs; 0 once it was waited for.
    pid_t Pid() const { return pid_; }

    // Sends it a signal, as a crash or a kill would end it; Wait then reaps it.
    bool Signal(int number) { return pid_ > 0 && ::kill(pid_, number) == 0; }

    // Closes its input and waits for it; its exit status, -1 when it did not exit normally.
    int Wait() {
        if (pid_ <= 0)
            return status_;
        ::close(stdin_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = 0;
        if (stdout_)
            std::fclose(stdout_);
        stdout_ = nullptr;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return status_;
    }

private:
    pid_t pid_ = 0;
    int stdin_ = -1;
    FILE* stdout_ = nullptr;
    int status_ = -1;
};

// The command line that runs `argv` as the unprivileged user "nobody", for a process that
// must meet the permission checks that root passes.
inline std::vector<std::string> AsNobody(std::vector<std::string> argv) {
    argv.insert(argv.begin(),
                {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"});
    return argv;
}

// Empty when the user "nobody" can read every one of `paths`, else why not: a checkout in a
// folder closed to other users cannot be run from as nobody.
inline std::string NobodyCannotRead(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        ChildProcess check(AsNobody({"test", "-r", path}));
        if (check.Wait() != 0)
            return "the user nobody cannot read " + path +
                   " (a folder above it is closed to others)";
    }
    return {};
}

// Empty when a program run as nobody can read the suppression files the sanitizers' options
// name (the sanitizer passes set them), else why not: a sanitizer that cannot read them ends
// the program before it does anything.
inline std::string NobodyCannotReadSanitizerFiles() {
    std::vector<std::string> files;
    for (const char* variable : {"ASAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS", "UBSAN_OPTIONS"}) {
        const char* options = std::getenv(variable);
        if (!options)
            continue;
        const std::string text = options;
        for (std::size_t at = text.find("suppressions="); at != std::string::npos;
             at = text.find("suppressions=", at + 1)) {
            const std::size_t begin = at + 13, end = text.find(':', begin);
            files.push_back(text.substr(begin, end == std::string::npos ? end : end - begin));
        }
    }
    return files.empty() ? std::string() : NobodyCannotRead(files);
}

inline bool RunningAsRoot() {
    return ::geteuid() == 0;
}
