#pragma once

namespace console {

class CommandOutput;
struct ShellOptions;

// dravina history: the production records of the store, as text, CSV or one JSON document
// that streams them.
class HistoryCommand {
public:
    // The exit status.
    static int Run(const ShellOptions& options, CommandOutput& output);
};

} // namespace console
