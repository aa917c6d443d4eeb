#include "console/display/MyCheckBox.h"

#include "platform/ui/Mnemonic.h"

void TMyCheckBox::SetPlainText(const QString& text) {
    setText(WithoutMnemonic(text));
}
