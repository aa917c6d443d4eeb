#pragma once

namespace console {

class CommandSession;

// dravina eol read: the end-of-line block and the hour meter.
class EndOfLineReadCommand {
public:
    static void Run(CommandSession& session);
};

} // namespace console
