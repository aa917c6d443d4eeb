#include "console/display/ConsoleIcon.h"

QIcon ConsoleIcon() {
    return QIcon(":/icons/dravina.svg");
}
