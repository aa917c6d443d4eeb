#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ecusim {

// The kernel bytes the stand-in boot mode expects to receive, from S-record text read here and
// not by the programmer's reader, so that a misreading on either side shows: the data bytes of
// the S1, S2 and S3 lines in file order, each line going on where the one before ended. Other
// record types are skipped; every line must be whole hex with a true checksum.
class ExpectedKernel {
public:
    // Throws std::runtime_error "kernel file <path>: <reason>" or
    // "kernel file <path>, line <n>: <reason>".
    static std::vector<std::uint8_t> FromFile(const std::string& path);
    // The same for lines in memory; `name` stands for them in the error.
    static std::vector<std::uint8_t> FromLines(const std::vector<std::string>& lines,
                                               const std::string& name);
};

} // namespace ecusim
