#pragma once

#include <string>

namespace console {

// Ends a command without a window: the process's exit status, and what went wrong, as message
// `message` of the list followed by `detail`, or, with no message (negative), `detail` alone.
class CommandError {
public:
    // The ECU or the link failed.
    static constexpr int kLinkFailed = 1;
    // A wrong command line, or a file that cannot be used.
    static constexpr int kUnusable = 2;

    CommandError(int status, int message, std::string detail)
        : status_(status), message_(message), detail_(std::move(detail)) {}
    static CommandError Link(int message, std::string detail = {}) {
        return {kLinkFailed, message, std::move(detail)};
    }
    static CommandError Unusable(std::string text) { return {kUnusable, -1, std::move(text)}; }

    int Status() const { return status_; }
    int Message() const { return message_; }
    const std::string& Detail() const { return detail_; }

private:
    int status_;
    int message_;
    std::string detail_;
};

} // namespace console
