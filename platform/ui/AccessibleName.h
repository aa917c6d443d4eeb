#pragma once

#include <QString>

class QAction;
class QLabel;
class QWidget;

namespace platform {

// What a screen reader says for a control: its caption or message text as a person reads it,
// on one line, without markup and without the '&' that marks a shortcut letter.
QString SpokenText(const QString& caption);

// Names a control after its caption or message text (`caption` as it would stand on the
// control: a doubled '&' is one, a rich hint is read as its plain text).
void NameControl(QWidget* control, const QString& caption);

// A hint shown as it stands (a tool tip of plain text, its line breaks kept), which a screen
// reader reads as the control's description.
void SetHint(QWidget* control, const QString& text);

// A label names the field it stands for; Alt and the label's marked letter, where it has one,
// reach the field.
void LabelField(QLabel* label, QWidget* field);

} // namespace platform
