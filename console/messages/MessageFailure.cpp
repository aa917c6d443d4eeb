/*
 * Builds a failure's whole text, joining message and detail with no separator of its own.
 */
#include "console/messages/MessageFailure.h"

#include "console/messages/Text.h"

namespace console {

std::string MessageFailure::TextIn(const MessageList& messages) const {
    return HasMessage() ? Text(messages, message_) + detail_ : detail_;
}

} // namespace console
