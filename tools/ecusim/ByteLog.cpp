#include "tools/ecusim/ByteLog.h"

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace ecusim {

ByteLog::ByteLog(const std::string& path) : start_(SimClock::now()) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0)
        throw std::runtime_error("cannot open the log " + path + ": " +
                                 std::system_category().message(errno));
}

ByteLog::~ByteLog() {
    if (fd_ >= 0)
        ::close(fd_);
}

void ByteLog::Line(SimClock::time_point when, char direction, std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(when - start_).count();
    const long long micro = us < 0 ? 0 : us;
    const std::string fraction = std::to_string(1000 + micro % 1000).substr(1);
    std::string line = std::to_string(micro / 1000) + "." + fraction + " " + direction;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        line += ' ';
        line += kDigits[byte >> 4];
        line += kDigits[byte & 0x0F];
    }
    line += '\n';
    for (std::size_t put = 0; put < line.size();) {
        const ssize_t n = ::write(fd_, line.data() + put, line.size() - put);
        if (n > 0)
            put += static_cast<std::size_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            return;
    }
}

} // namespace ecusim
