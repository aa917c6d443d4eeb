#pragma once

#include <iosfwd>

namespace console {

struct ShellOptions;

// dravina COMMAND: one job on the ECU without a window, on the domain code the windows use.
// The result goes to `out` as text or as one JSON document, a failure's message to `err`. Each
// command is a file of its own; this only hands the command line to the one it names.
class HeadlessConsole {
public:
    HeadlessConsole(const ShellOptions& options, std::ostream& out, std::ostream& err);

    // The exit status: 0 done, CommandError::kLinkFailed, CommandError::kUnusable.
    int Run();

private:
    const ShellOptions& options_;
    std::ostream& out_;
    std::ostream& err_;
};

} // namespace console
