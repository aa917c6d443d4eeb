#pragma once

namespace console {

class CommandSession;

// dravina identify: the ECU's three codes and the console device file for its console code.
class IdentifyCommand {
public:
    static void Run(CommandSession& session);
};

} // namespace console
