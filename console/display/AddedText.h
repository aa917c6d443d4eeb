#pragma once

#include <string>

namespace console {

class MessageList;

// Message n of the list; an added message that the list lacks (none, or a short or hand-made
// file) in its English text.
std::string AddedText(const MessageList* messages, int n);

} // namespace console
