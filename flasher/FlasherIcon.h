#pragma once

#include <QIcon>

// Fessolt's own icon, for its main window and its dialogs.
QIcon FlasherIcon();
