#include "flasher/FlasherIcon.h"

QIcon FlasherIcon() {
    return QIcon(":/icons/fessolt.svg");
}
