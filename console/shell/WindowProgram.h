#pragma once

#include <string>

namespace console {

// dravina-window, the program of the console's windows and its service sheet, which the command
// program becomes for them: beside the running program in a build tree, in
// ../libexec/dravina/ from it when installed. Never looked for on PATH.
class WindowProgram {
public:
    // Where it is for the program at `running` (an absolute path); the installed place when
    // it is in neither.
    static std::string Find(const std::string& running);
    // Replaces this process with it, the same arguments and process; returns only when it cannot,
    // with exit status 2, the path and the system's reason printed.
    static int Replace(char** argv);
};

} // namespace console
