#include "tools/ecusim/ConsoleSim.h"

namespace ecusim {

ConsoleSim::ConsoleSim(ConsoleOptions options, StreamLayout layout)
    : ecu_(options, std::move(layout)), server_(ecu_, options.paceRate) {}

} // namespace ecusim
