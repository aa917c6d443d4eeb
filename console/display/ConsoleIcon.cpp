/*
 * Builds the icon from an SVG held in Qt's resource system.
 */
#include "console/display/ConsoleIcon.h"

namespace console {

QIcon ConsoleIcon() {
    return QIcon(":/icons/dravina.svg");
}

} // namespace console
