#include "console/messages/Text.h"

#include "console/messages/AddedMessages.h"
#include "console/messages/MessageList.h"

namespace console {

std::string Text(const MessageList& messages, int n) {
    if (n >= 0 && n < messages.Count() && !messages.At(n).empty())
        return messages.At(n);
    for (const MessageText& added : AddedMessageTexts())
        if (added.number == n)
            return std::string(added.english);
    return messages.At(n);
}

} // namespace console
