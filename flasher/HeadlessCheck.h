#pragma once

#include <iosfwd>
#include <string>

namespace flasher {

// fessolt --check: reads and checks the program file and the kernel as a download would, with no
// device and no window, and prints its summary for that kernel on `out`. The exit status: 0, or
// 2 with the refusal (the text --download gives) on `err`.
int RunHeadlessCheck(const std::string& path, int cpuCode, const std::string& kernelsFolder,
                     std::ostream& out, std::ostream& err);

} // namespace flasher
