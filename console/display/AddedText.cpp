/*
 * Takes message n from the list when present and non-empty, otherwise scans the added messages for
 * its English text; an unknown number gives an empty string.
 */
#include "console/display/AddedText.h"

#include "console/messages/AddedMessages.h"
#include "console/messages/MessageList.h"

namespace console {

std::string AddedText(const MessageList* messages, int n) {
    if (messages && n < messages->Count() && !messages->At(n).empty())
        return messages->At(n);
    for (const MessageText& text : AddedMessageTexts())
        if (text.number == n)
            return std::string(text.english);
    return std::string();
}

} // namespace console
