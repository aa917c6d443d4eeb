#pragma once

#include "console/messages/MessageFailure.h"

#include <memory>
#include <optional>
#include <string>

namespace console {

class ComPort;
class MessageList;
struct SerialSettings;

// The port of a workshop command (diagnostics, end-of-line data): opened on the serial settings
// and checked with a presence check before anything is asked of the ECU.
struct WorkshopPort {
    // None after a failure.
    std::unique_ptr<ComPort> port;
    // Message 38 with the port's cause, or 40 when the ECU does not answer.
    std::optional<MessageFailure> failure;
    // The device the port's name stands for (a COM name as mapped), as the production records
    // name it.
    std::string device;

    static WorkshopPort Open(const SerialSettings& settings, const MessageList& messages);
};

} // namespace console
