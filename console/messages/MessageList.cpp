/*
 * Reads and replaces messages by number, with the one range check in At.
 */
#include "console/messages/MessageList.h"

namespace console {

const std::string& MessageList::At(int n) const {
    if (n < 0 || n >= Count())
        throw EMessageList("MessageList: there is no message " + std::to_string(n) +
                           "; the message file has " + std::to_string(Count()) + " messages");
    return texts_[static_cast<std::size_t>(n)];
}

void MessageList::Set(int n, std::string text) {
    // Called for its check alone: it raises before the unchecked index below.
    At(n);
    texts_[static_cast<std::size_t>(n)] = std::move(text);
}

} // namespace console
