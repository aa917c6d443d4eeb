#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace platform;

// Ends the whole test program when a row runs past its bound: a hung engine would otherwise
// hold the run until ctest's own time-out, and its destructor could never return.
class Watchdog {
public:
    Watchdog(std::string row, std::chrono::seconds limit)
        : row_(std::move(row)), limit_(limit), start_(std::chrono::steady_clock::now()),
          thread_([this] { Watch(); }) {}
    ~Watchdog() {
        {
            std::lock_guard guard(lock_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    std::chrono::milliseconds Elapsed() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start_);
    }
    std::chrono::seconds Limit() const { return limit_; }

private:
    void Watch() {
        std::unique_lock guard(lock_);
        if (wake_.wait_for(guard, limit_, [this] { return done_; }))
            return;
        std::fprintf(stderr, "row %s hung: still running after %lld s\n", row_.c_str(),
                     static_cast<long long>(limit_.count()));
        std::fflush(stderr);
        std::_Exit(3);
    }

    const std::string row_;
    const std::chrono::seconds limit_;
    const std::chrono::steady_clock::time_point start_;
    std::mutex lock_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread thread_;
};

// How many descriptors of this process are open on `path`; the stand-in keeps none of its own.
// A hung-up pseudo-terminal's name disappears, and the link then reads "... (deleted)".
inline int OpenCount(const std::string& path) {
    const std::string gone = path + " (deleted)";
    int count = 0;
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir)
        return -1;
    while (const dirent* e = ::readdir(dir)) {
        char target[512];
        const std::string link = std::string("/proc/self/fd/") + e->d_name;
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        const std::string name(target, n > 0 ? static_cast<std::size_t>(n) : 0);
        if (n > 0 && (name == path || name == gone))
            ++count;
    }
    ::closedir(dir);
    return count;
}

// The lines of a data logger file; a file that does not end in a whole line fails.
inline std::vector<std::string> WholeLines(const std::string& text, const std::string& file) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (;;) {
        const auto end = text.find("\r\n", from);
        if (end == std::string::npos)
            break;
        lines.push_back(text.substr(from, end - from));
        from = end + 2;
    }
    EXPECT_EQ(from, text.size()) << file << " ends in a half line: \"" << text.substr(from) << "\"";
    return lines;
}

inline int TabFields(const std::string& line) {
    int fields = 1;
    for (const char c : line)
        fields += c == '\t';
    return fields;
}

// Row names as ctest shows them.
template <class Row> std::string RowName(const ::testing::TestParamInfo<Row>& info) {
    return info.param.name;
}
