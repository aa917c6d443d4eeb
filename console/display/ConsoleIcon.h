#pragma once

#include <QIcon>

namespace console {

// Dravina's own icon, for its main window, the data window and its dialogs.
QIcon ConsoleIcon();

} // namespace console
