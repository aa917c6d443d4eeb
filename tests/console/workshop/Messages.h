#pragma once

#include "console/messages/MessageList.h"
#include "console/messages/MessageNumbers.h"

#include <string>

using namespace console;
using namespace platform;

// A message list whose entry n reads "M<n>", so every caption shows where it came from.
inline MessageList NumberedMessages(int count = Msg::kFirstAdded) {
    MessageList messages;
    for (int n = 0; n < count; ++n)
        messages.Add("M" + std::to_string(n));
    return messages;
}
