#pragma once

#include <QString>

namespace platform {

// A text for a menu item, button, tab or check box that shows every '&' as it is, instead of
// taking the letter after it for a keyboard shortcut: each '&' doubled.
QString WithoutMnemonic(QString text);

} // namespace platform
