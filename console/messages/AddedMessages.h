#pragma once

#include "console/messages/MessageNumbers.h"

#include <string_view>
#include <vector>

namespace console {

class MessageList;

// A message text in the two shipped languages.
struct MessageText {
    int number;
    std::string_view english;
    std::string_view italiano;
};

// The messages after the original ones (Msg::kFirstAdded on). A message file made before they
// existed lacks them; their English text stands in then, so an old or hand-made file never
// leaves a box without its text.
namespace AddedMessage {
inline constexpr int kFirstAdded = Msg::kFirstAdded;
#define ADDED_MESSAGE_NAME(name, number) inline constexpr int name = Msg::name;
MESSAGE_NUMBERS_ADDED(ADDED_MESSAGE_NAME)
#undef ADDED_MESSAGE_NAME
} // namespace AddedMessage

// Every added message, in number order.
const std::vector<MessageText>& AddedMessageTexts();

// Gives every added message that the list lacks, or holds empty, its English text, when the
// list has all the original ones.
void AddMissingMessages(MessageList& list);

} // namespace console
