#pragma once

#include "console/link/SerialSettings.h"

#include <string>

// The three identification codes the ECU answers, read fresh at every console start.
struct EcuIdentity {
    enum class Result { Read, PortFailed, NoAnswer, QueryFailed };

    std::string calibrationCode;
    std::string consoleCode;
    std::string codeV;

    // One exchange on a port of its own: presence check, then ":D", ":Q" and ":V" in this
    // order; a failed query ends it before the next one is sent. The port is closed again.
    Result Read(const SerialSettings& settings);
};
