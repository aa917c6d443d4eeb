#pragma once

namespace console {

class CommandSession;

// dravina live and dravina record: the console run on the ECU's device file, its frames printed
// as they come (live) or recorded by the data logger (record).
class StreamCommand {
public:
    static void Run(CommandSession& session, bool record);
};

} // namespace console
