#pragma once

#include <string>

namespace platform {

// The locale facts the framework's conversions read: decimal separator and short date format.
// The windows fill them from the system locale at start; tests set them explicitly.
struct FormatSettings {
    char decimalSeparator = '.';
    char dateSeparator = '/';
    // Letters d, m, y as in "dd/mm/yyyy"; '/' stands for dateSeparator.
    std::string shortDateFormat = "dd/mm/yyyy";
};

// The one process-wide instance. Set it before threads start; afterwards it is only read.
FormatSettings& Formats();

} // namespace platform
