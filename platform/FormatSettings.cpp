/*
 * Keeps the shared format settings, built at the first call to Formats.
 */
#include "platform/FormatSettings.h"

namespace platform {

FormatSettings& Formats() {
    static FormatSettings settings;
    return settings;
}

} // namespace platform
