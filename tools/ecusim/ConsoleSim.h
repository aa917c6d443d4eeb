#pragma once

#include "tools/ecusim/ByteLog.h"
#include "tools/ecusim/ConsoleEcu.h"
#include "tools/ecusim/ConsoleOptions.h"
#include "tools/ecusim/PtyServer.h"
#include "tools/ecusim/StreamLayout.h"

#include <memory>
#include <string>

namespace ecusim {

// The console-protocol ECU served on its own pseudo-terminal, for a program or a test.
class ConsoleSim {
public:
    explicit ConsoleSim(ConsoleOptions options, StreamLayout layout = StreamLayout::BuiltIn());

    // Throws std::runtime_error when no pseudo-terminal can be made or the log cannot be
    // opened.
    void Start();
    void Stop() { server_.Stop(); }
    const std::string& SlavePath() const { return server_.SlavePath(); }
    ConsoleEcu& Ecu() { return ecu_; }
    PtyServer& Server() { return server_; }

private:
    std::string logPath_;
    std::unique_ptr<ByteLog> log_;
    ConsoleEcu ecu_;
    PtyServer server_;
};

} // namespace ecusim
