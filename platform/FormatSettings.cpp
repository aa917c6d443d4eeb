#include "platform/FormatSettings.h"

FormatSettings& Formats() {
    static FormatSettings settings;
    return settings;
}
