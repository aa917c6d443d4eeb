#pragma once

namespace console {

class CommandSession;

// dravina diagnostics [--clear]: the trouble codes page by page, and with --clear the codes
// cleared and read again.
class DiagnosticsCommand {
public:
    static void Run(CommandSession& session);
};

} // namespace console
