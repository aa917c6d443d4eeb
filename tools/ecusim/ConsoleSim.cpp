/*
 * Joins the simulated ECU to its line server; Start opens the log once and attaches it before the
 * server runs.
 */
#include "tools/ecusim/ConsoleSim.h"

namespace ecusim {

ConsoleSim::ConsoleSim(ConsoleOptions options, StreamLayout layout)
    : logPath_(options.logPath), ecu_(options, std::move(layout)), server_(ecu_, options.paceRate) {
}

void ConsoleSim::Start() {
    if (!logPath_.empty() && !log_) {
        log_ = std::make_unique<ByteLog>(logPath_);
        server_.LogTo(log_.get());
    }
    server_.Start();
}

} // namespace ecusim
