#pragma once

#include <QIcon>

namespace flasher {

// Fessolt's own icon, for its main window and its dialogs.
QIcon FlasherIcon();

} // namespace flasher
