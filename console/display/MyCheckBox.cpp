#include "console/display/MyCheckBox.h"

void TMyCheckBox::SetPlainText(const QString& text) {
    QString escaped = text;
    escaped.replace('&', "&&");
    setText(escaped);
}
