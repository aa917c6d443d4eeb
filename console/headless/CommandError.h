#pragma once

#include "console/messages/MessageFailure.h"

#include <string>

namespace console {

// Ends a command without a window: the process's exit status beside what went wrong.
class CommandError : public MessageFailure {
public:
    // The ECU or the link failed.
    static constexpr int kLinkFailed = 1;
    // A wrong command line, or a file that cannot be used.
    static constexpr int kUnusable = 2;

    CommandError(int status, MessageFailure failure)
        : MessageFailure(std::move(failure)), status_(status) {}
    static CommandError Link(MessageFailure failure) { return {kLinkFailed, std::move(failure)}; }
    static CommandError Unusable(std::string text) {
        return {kUnusable, MessageFailure(kNoMessage, std::move(text))};
    }
    // A stop signal ended it before it was done.
    static CommandError Interrupted(MessageFailure failure) {
        CommandError error(kLinkFailed, std::move(failure));
        error.interrupted_ = true;
        return error;
    }

    int Status() const { return status_; }
    bool WasInterrupted() const { return interrupted_; }

private:
    int status_;
    bool interrupted_ = false;
};

} // namespace console
