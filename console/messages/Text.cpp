/*
 * Looks a message up in the list first, then among the added English texts, and leaves the rest to
 * the list's own range check.
 */
#include "console/messages/Text.h"

#include "console/messages/AddedMessages.h"
#include "console/messages/MessageList.h"

#include <optional>
#include <string_view>

namespace console {

namespace {

bool Holds(const MessageList& messages, int n) {
    return n >= 0 && n < messages.Count();
}

std::optional<std::string_view> English(int n) {
    for (const MessageText& added : AddedMessageTexts())
        if (added.number == n)
            return added.english;
    return std::nullopt;
}

} // namespace

std::string Text(const MessageList& messages, int n) {
    if (Holds(messages, n) && !messages.At(n).empty())
        return messages.At(n);
    if (const auto english = English(n))
        return std::string(*english);
    // Reached by numbers without an English text: one held empty comes back empty, one beyond the
    // list raises.
    return messages.At(n);
}

std::string TextIfAny(const MessageList& messages, int n) {
    // Testing both sources first keeps Text from reaching the At that raises.
    return Holds(messages, n) || English(n) ? Text(messages, n) : std::string();
}

} // namespace console
