/*
 * Words a failed port opening in the list's language: the cause picks a message, and the result
 * becomes the detail under message 38.
 */
#include "console/messages/PortOpenDetail.h"

#include "console/messages/MessageNumbers.h"
#include "console/messages/Text.h"

namespace console {

using namespace platform;

namespace {

// None and Other share the general message, though PortOpenDetail returns before asking for None.
// Without a default label the compiler can warn of a cause not handled here.
int CauseMessage(PortOpenCause cause) {
    using namespace Msg;
    switch (cause) {
    case PortOpenCause::Busy:
        return PortBusy;
    case PortOpenCause::ExclusiveLeft:
        return PortExclusiveLeft;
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

} // namespace

std::string PortOpenDetail(const PortOpenError& error, const MessageList& messages) {
    if (error.cause == PortOpenCause::None)
        return {};
    return PortOpenDetail(error, Text(messages, CauseMessage(error.cause)),
                          Text(messages, Msg::PortHeldBy));
}

MessageFailure PortFailure(const PortOpenError& error, const MessageList& messages) {
    const std::string detail = PortOpenDetail(error, messages);
    // The line break is part of the detail because TextIn adds none; an empty detail leaves
    // message 38 without a trailing one.
    return {Msg::CannotOpenSerialPort, detail.empty() ? "" : "\n" + detail};
}

} // namespace console
