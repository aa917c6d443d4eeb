/*
 * Runs an ECU simulator for the lifetime of one object and hands out serial settings that lead a
 * port to it, so a test needs no real device.
 */
#pragma once

#include "console/link/SerialSettings.h"
#include "tools/ecusim/ConsoleOptions.h"
#include "tools/ecusim/ConsoleSim.h"

#include <string>
#include <vector>

using namespace console;
using namespace ecusim;
using namespace platform;

// An ECU stand-in started with ecusim's command-line flags, on its own pseudo-terminal.
class EcuSimLine {
public:
    explicit EcuSimLine(const std::vector<std::string>& flags = {})
        : sim_(ConsoleOptions::Parse(flags)) {
        sim_.Start();
    }

    // Only the port name and the rate are set; the other fields keep their defaults.
    SerialSettings Settings(int baudRate = 9600) const {
        SerialSettings settings;
        settings.portName = sim_.SlavePath();
        settings.baudRate = baudRate;
        return settings;
    }
    const std::string& Path() const { return sim_.SlavePath(); }
    ConsoleEcu& Ecu() { return sim_.Ecu(); }
    ConsoleSim& Sim() { return sim_; }

private:
    ConsoleSim sim_;
};
