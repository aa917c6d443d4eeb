/*
 * Passes the text through WithoutMnemonic first, because setText would take '&' as a shortcut
 * mark.
 */
#include "console/display/MyCheckBox.h"

#include "platform/ui/Mnemonic.h"

namespace console {

using namespace platform;

void TMyCheckBox::SetPlainText(const QString& text) {
    setText(WithoutMnemonic(text));
}

} // namespace console
