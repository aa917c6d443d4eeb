#pragma once

#include <string>

namespace console {

class MessageList;

// Message n of the list, the one way the console looks a text up. An added message that the
// list lacks, or holds empty, comes in its English text, so an old or hand-made file never
// leaves a box without one. An original message beyond the list raises EMessageList, as the
// list does: such a file is reported as the gap it has.
std::string Text(const MessageList& messages, int n);
// The same where the text must show even from a short file (the end of a run): empty for an
// original message beyond the list.
std::string TextIfAny(const MessageList& messages, int n);

} // namespace console
