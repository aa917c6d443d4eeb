#pragma once

#include "console/messages/MessageFailure.h"
#include "platform/serial/PortOpenError.h"

#include <string>

namespace console {

class MessageList;

// The line shown under message 38 when a port does not open: the device, ": " and the cause in
// the list's language, then the other processes that hold a busy one. Empty when the port
// opened and a later step failed.
std::string PortOpenDetail(const platform::PortOpenError& error, const MessageList& messages);
// Message 38, with that line below it when there is one.
MessageFailure PortFailure(const platform::PortOpenError& error, const MessageList& messages);

} // namespace console
