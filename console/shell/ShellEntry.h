#pragma once

#include "console/shell/ShellOptions.h"

#include <optional>
#include <string>

namespace console {

class MessageList;

// The steps of a start that the command program and the window program share, in the order
// they run: the command line, its port names and start folder, the user's data folder, the trace.
class ShellEntry {
public:
    // The command line; none when it is wrong, which is printed with the hint to --help.
    static std::optional<ShellOptions> Parse(int argc, char** argv);
    // True for what only the window program does: a window (the main window, `view FILE`) and
    // the service sheet's PDF, which needs Qt's fonts.
    static bool NeedsWindowProgram(const ShellOptions& options);
    // Takes in the port names and enters the start folder, then prints the help or the
    // version; the exit status when the program ends here.
    static std::optional<int> Apply(ShellOptions& options);
    // Without a start folder, the user's data folder when that is the choice (see StartFolder),
    // the command line's names anchored to the shell's folder; what went wrong, or empty.
    static std::string EnterUserFolder(ShellOptions& options);
    // The trace of --trace; false when it cannot start, which is printed.
    static bool StartTrace(const ShellOptions& options);
    // The texts of the installed English message file; none when it is not installed.
    static void LoadInstalledEnglish(MessageList& messages);
};

} // namespace console
