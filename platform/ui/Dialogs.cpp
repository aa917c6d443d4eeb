/*
 * Hands out the installed dialogs, or else a Qt set that is built at the first request.
 */
#include "platform/ui/Dialogs.h"

#include "platform/ui/QtDialogs.h"

namespace platform {

namespace {
Dialogs* installed = nullptr;
}

Dialogs& AppDialogs() {
    static QtDialogs qt;
    return installed ? *installed : qt;
}

Dialogs* SetAppDialogs(Dialogs* dialogs) {
    Dialogs* previous = installed;
    installed = dialogs;
    return previous;
}

} // namespace platform
