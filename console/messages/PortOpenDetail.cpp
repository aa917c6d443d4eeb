#include "console/messages/PortOpenDetail.h"

#include "console/messages/AddedMessages.h"
#include "console/messages/MessageList.h"

namespace console {

using namespace platform;

namespace {

int CauseMessage(PortOpenCause cause) {
    using namespace Msg;
    switch (cause) {
    case PortOpenCause::Busy:
        return PortBusy;
    case PortOpenCause::NotFound:
        return PortMissing;
    case PortOpenCause::NoPermission:
        return PortNoPermission;
    case PortOpenCause::NotSerial:
        return PortNotSerial;
    case PortOpenCause::UnknownName:
        return PortUnknownName;
    case PortOpenCause::None:
    case PortOpenCause::Other:
        break;
    }
    return PortOtherError;
}

// A list too short for the added messages still gets the line, in English.
std::string Text(const MessageList& messages, int number) {
    if (number < messages.Count() && !messages.At(number).empty())
        return messages.At(number);
    for (const MessageText& added : AddedMessageTexts())
        if (added.number == number)
            return std::string(added.english);
    return {};
}

} // namespace

std::string PortOpenDetail(const PortOpenError& error, const MessageList& messages) {
    if (error.cause == PortOpenCause::None)
        return {};
    return PortOpenDetail(error, Text(messages, CauseMessage(error.cause)),
                          Text(messages, Msg::PortHeldBy));
}

} // namespace console
