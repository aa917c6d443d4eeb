#pragma once

#include <QIcon>

// Dravina's own icon, for its main window, the data window and its dialogs.
QIcon ConsoleIcon();
