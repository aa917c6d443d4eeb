#pragma once

namespace console {

class CommandSession;

// dravina eol write FILE: the end-of-line fields the JSON file names, written into the block
// the ECU holds and read back.
class EndOfLineWriteCommand {
public:
    static void Run(CommandSession& session);
};

} // namespace console
