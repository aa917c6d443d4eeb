#pragma once

#include <QFont>

namespace platform {

// "MS Sans Serif" of the designed windows is the system's sans font, "Curier" its monospace.
QFont SansFont(int pointSize);
QFont MonoFont(int pointSize);

} // namespace platform
