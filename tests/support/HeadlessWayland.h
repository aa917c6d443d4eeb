#pragma once

#include <QGuiApplication>

// The tests' headless weston has no seat: no key reaches a line edit's input method (Qt's
// Wayland client crashes on one) and no menu pops up from a key, since a popup needs the serial
// of a real input event; and it keeps the windows' place and frame to itself. Checks of those
// run on xcb; on Wayland the rest of the test still runs.
inline bool OnHeadlessWayland() {
    return QGuiApplication::platformName() == "wayland";
}
