#pragma once

#include <string>

namespace console {

class MessageList;

// What went wrong, as the console tells it: message Message() of the list followed by
// Detail(), or, with no message, the detail alone.
class MessageFailure {
public:
    static constexpr int kNoMessage = -1;

    MessageFailure(int message, std::string detail = {})
        : message_(message), detail_(std::move(detail)) {}

    int Message() const { return message_; }
    const std::string& Detail() const { return detail_; }
    bool HasMessage() const { return message_ >= 0; }
    // The whole text in the list's language.
    std::string TextIn(const MessageList& messages) const;

private:
    int message_;
    std::string detail_;
};

} // namespace console
