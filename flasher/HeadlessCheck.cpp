#include "flasher/HeadlessCheck.h"

#include "flasher/ProgramFileCheck.h"
#include "flasher/ProgramSummary.h"
#include "flasher/kernels/KernelFolders.h"

#include <ostream>

namespace flasher {

int RunHeadlessCheck(const std::string& path, int cpuCode, const std::string& kernelsFolder,
                     std::ostream& out, std::ostream& err) {
    try {
        const ProgramLines lines = ProgramFileCheck::Load(path);
        const ProgramSummary summary =
            ProgramSummary::Of(path, lines, FindKernel(cpuCode, kernelsFolder));
        for (const std::string& line : summary.Lines())
            out << line << "\n";
        out << std::flush;
        return 0;
    } catch (const std::exception& refused) {
        err << refused.what() << std::endl;
        return 2;
    }
}

} // namespace flasher
