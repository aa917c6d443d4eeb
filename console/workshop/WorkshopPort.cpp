/*
 * Opens the serial port for a workshop command, pings the ECU on it and returns either the ready
 * port or the failure; the device name is filled in either way.
 */
#include "console/workshop/WorkshopPort.h"

#include "console/link/ComPort.h"
#include "console/messages/MessageNumbers.h"
#include "console/messages/PortOpenDetail.h"
#include "platform/serial/PortNames.h"

namespace console {

WorkshopPort WorkshopPort::Open(const SerialSettings& settings, const MessageList& messages) {
    WorkshopPort opened;
    opened.device = platform::PortNames::Resolve(settings.portName).value_or(settings.portName);
    auto port = std::make_unique<ComPort>(settings);
    // Ping is tried only on a port that opened. After a failure the local port object is destroyed
    // on return.
    if (port->Status() != 0)
        opened.failure = PortFailure(port->OpenError(), messages);
    else if (!port->Ping())
        opened.failure = MessageFailure(Msg::EcuAnswersWrongly);
    else
        opened.port = std::move(port);
    return opened;
}

} // namespace console
