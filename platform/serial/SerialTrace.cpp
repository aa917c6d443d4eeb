/*
 * Keeps one trace file for the whole process behind a single lock. Start swaps in the new file,
 * resets the zero point of the time stamps and writes a header; Append then adds one stamped line
 * per event until Stop closes the file. The active flag, the generation and the port counter are
 * atomics that are read without the lock, so Append settles under the lock whether a file is still
 * open.
 */
#include "platform/serial/SerialTrace.h"

#include "platform/files/AppendFile.h"

#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <unistd.h>

namespace platform {

namespace {

struct TraceFile {
    std::mutex lock;
    AppendFile out;
    std::chrono::steady_clock::time_point start;
};

// Built at the first call, so it does not depend on the order in which static objects are
// initialised.
TraceFile& File() {
    static TraceFile file;
    return file;
}

std::atomic<unsigned> generation{0};
std::atomic<int> portNumbers{0};

// Milliseconds with three decimals, formatted by hand: printf's decimal point follows the
// locale, which a window program sets from the user's.
std::string Stamp(std::chrono::steady_clock::duration since) {
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(since).count();
    // A time taken before Start would come out negative and is written as 0.000; 1234567
    // microseconds become 1234.567.
    const std::int64_t micro = us < 0 ? 0 : us;
    char text[32];
    std::snprintf(text, sizeof text, "%" PRId64 ".%03" PRId64, micro / 1000, micro % 1000);
    return text;
}

std::string UtcNow() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(ms));
    return text;
}

} // namespace

bool SerialTrace::Start(const std::string& path, const std::string& program, std::string& error) {
    // Not through stdio or a stream: a line must be in the file when the call returns.
    AppendFile out;
    // Opened before the lock is taken and into a local, so a failed start leaves a running trace
    // as it was.
    if (!out.Open(path, 0600, error))
        return false;
    TraceFile& file = File();
    std::lock_guard guard(file.lock);
    file.out = std::move(out);
    file.start = Clock::now();
    generation.fetch_add(1, std::memory_order_relaxed);
    // Written while the lock is still held, so no port's line can come between the new start time
    // and this header.
    file.out.Append(Stamp({}) + " trace start " + program + " pid " +
                    std::to_string(static_cast<long>(::getpid())) + " utc " + UtcNow() + "\n");
    active_.store(true, std::memory_order_relaxed);
    return true;
}

void SerialTrace::Stop() {
    TraceFile& file = File();
    std::lock_guard guard(file.lock);
    active_.store(false, std::memory_order_relaxed);
    file.out.Close();
}

void SerialTrace::Append(Clock::time_point when, std::string_view event) {
    TraceFile& file = File();
    std::lock_guard guard(file.lock);
    // A caller may have seen the trace active just before Stop closed the file; its line is
    // dropped here.
    if (!file.out.IsOpen())
        return;
    std::string line = Stamp(when - file.start);
    line += ' ';
    line += event;
    line += '\n';
    file.out.Append(line);
}

unsigned SerialTrace::Generation() {
    return generation.load(std::memory_order_relaxed);
}

int SerialTrace::NextPortNumber() {
    // fetch_add returns the old value, so the first port gets number 1.
    return portNumbers.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace platform
