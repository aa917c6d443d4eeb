#pragma once

class QLabel;
class QLineEdit;
class QString;

namespace platform {

// The width at which a widget shows `text` whole in its own font, frame and margins
// included: the least a place must be widened to when a designed width is too small.
int LineEditWidthFor(QLineEdit* box, const QString& text);
int LabelWidthFor(QLabel* label, const QString& text);
// The least height at which a line edit shows the glyphs of `text` whole, frame included.
int LineEditHeightFor(QLineEdit* box, const QString& text);

// How far a label indents its text from the contents' edge, as QLabel places it.
int LabelIndent(const QLabel* label);
// A label's width around its text: frame, contents margins, margin and indent.
int LabelChrome(const QLabel* label);

} // namespace platform
