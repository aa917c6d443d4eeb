#include "flasher/HeadlessCheck.h"

#include "flasher/EFlashImage.h"
#include "flasher/ProgramSummary.h"
#include "flasher/kernels/Kernels.h"

#include <ostream>

namespace flasher {

int RunHeadlessCheck(const std::string& path, int cpuCode, std::ostream& out, std::ostream& err) {
    try {
        const ProgramSummary summary = ProgramSummary::Of(
            path, BuildKernelImage(cpuCode).ImageLength(), KernelSectorCount(cpuCode));
        for (const std::string& line : summary.Lines())
            out << line << "\n";
        out << std::flush;
        return 0;
    } catch (const EFlashImage& refused) {
        err << refused.what() << std::endl;
        return 2;
    }
}

} // namespace flasher
