/*
 * Builds the icon from an SVG in the Qt resources.
 */
#include "flasher/FlasherIcon.h"

namespace flasher {

QIcon FlasherIcon() {
    return QIcon(":/icons/fessolt.svg");
}

} // namespace flasher
