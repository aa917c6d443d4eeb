#pragma once

namespace console {

class CommandOutput;
struct ShellOptions;

// dravina report --engine N [--frame N] --pdf FILE: the service sheet of one ECU from the
// production record.
class ReportCommand {
public:
    // The exit status.
    static int Run(const ShellOptions& options, CommandOutput& output);
};

} // namespace console
