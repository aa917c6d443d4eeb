#pragma once

#include "console/link/SerialSettings.h"
#include "platform/serial/PortOpenError.h"

#include <string>

namespace console {

// The three identification codes the ECU answers, read fresh at every console start.
struct EcuIdentity {
    enum class Result { Read, PortFailed, NoAnswer, QueryFailed };

    std::string calibrationCode;
    std::string consoleCode;
    std::string codeV;
    // Why the port did not open, after PortFailed.
    platform::PortOpenError portError;

    // One exchange on a port of its own: presence check, then ":D", ":Q" and ":V" in this
    // order; a failed query ends it before the next one is sent. The port is closed again.
    Result Read(const SerialSettings& settings);
};

} // namespace console
