#pragma once

#include "console/link/SerialSettings.h"
#include "tools/ecusim/ConsoleOptions.h"
#include "tools/ecusim/ConsoleSim.h"

#include <string>
#include <vector>

using namespace console;
using namespace ecusim;
using namespace platform;

// The stand-in ECU with its workshop memory, started with ecusim's own flags on a fresh
// pseudo-terminal.
class EcuLine {
public:
    explicit EcuLine(const std::vector<std::string>& flags = {})
        : sim_(ConsoleOptions::Parse(flags)) {
        sim_.Start();
    }

    SerialSettings Settings() const {
        SerialSettings settings;
        settings.portName = sim_.SlavePath();
        return settings;
    }
    ConsoleEcu& Ecu() { return sim_.Ecu(); }

    // The frames that arrived with a right checksum, as text.
    std::vector<std::string> Frames() {
        std::vector<std::string> texts;
        for (const auto& frame : sim_.Ecu().Frames())
            texts.push_back(frame.text);
        return texts;
    }

private:
    ConsoleSim sim_;
};

// A frame with its checksum byte appended.
inline std::string Checked(std::string frame) {
    unsigned sum = 0;
    for (const char c : frame)
        sum += static_cast<unsigned char>(c);
    frame += static_cast<char>(sum & 0xFF);
    return frame;
}
