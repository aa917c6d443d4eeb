#include "tools/ecusim/ConsoleSim.h"

ConsoleSim::ConsoleSim(ConsoleOptions options, StreamLayout layout)
    : ecu_(options, std::move(layout)), server_(ecu_, options.paceRate) {}
