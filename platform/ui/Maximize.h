#pragma once

class QWidget;

namespace platform {

// Shows a main window maximized. A bare X server, with no window manager to carry the request
// out, leaves the window at its designed size; then the window gets the screen's available area
// from here.
void ShowMaximized(QWidget& window);

// Whether a window manager on the display carries out a request to maximize. True off X11,
// where the platform itself does.
bool WindowManagerMaximizes();

} // namespace platform
