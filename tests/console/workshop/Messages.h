#pragma once

#include "console/live/MessageList.h"

#include <string>

// A message list whose entry n reads "M<n>", so every caption shows where it came from.
inline MessageList NumberedMessages(int count = 196) {
    MessageList messages;
    for (int n = 0; n < count; ++n)
        messages.Add("M" + std::to_string(n));
    return messages;
}
