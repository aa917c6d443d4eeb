#pragma once

#include <QIcon>

#include <functional>

class QAbstractButton;

namespace platform {

// Gives `button` the icon `make` draws when the button is first shown: a style looks its
// standard icons up in the icon theme, and a button that waits hidden need not pay for it.
void SetIconOnShow(QAbstractButton* button, std::function<QIcon()> make);

} // namespace platform
