#pragma once

#include <QColor>
#include <QIcon>
#include <QPalette>

class QWidget;

namespace platform {

// The contrast ratio of two colours as WCAG defines it, 1 to 21.
double Contrast(const QColor& a, const QColor& b);

// The same hue, darkened or lightened until text in it reads on `background` (a contrast of
// at least 4.5:1): a red or a blue stays red or blue on a light and a dark theme alike.
QColor ReadableOn(const QColor& colour, const QColor& background);

// Gives `widget` text in `colour` (in its `role`), made readable on the colour its palette
// puts behind that text and on the lighter and darker shades a style paints a button's face in.
void SetReadableText(QWidget* widget, QPalette::ColorRole role, const QColor& colour);

// `icon` as it stays visible on `background`: a glyph drawn in one dark colour (a black stop
// square) disappears on a dark theme, so one of which not even a fifth stands out by 3:1 is
// drawn in `ink`.
QIcon VisibleOn(const QIcon& icon, const QColor& background, const QColor& ink);

} // namespace platform
