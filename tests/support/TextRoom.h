#pragma once

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

using namespace platform;

// The rows of pixels a line edit shows its text in, read from the style the way the widget
// paints: inside the style's contents rectangle less its text margins.
inline QRect LineEditTextRows(const QLineEdit* box) {
    QStyleOptionFrame option;
    option.initFrom(box);
    option.lineWidth =
        box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box) : 0;
    option.state |= QStyle::State_Sunken;
    return box->style()
        ->subElementRect(QStyle::SE_LineEditContents, &option, box)
        .marginsRemoved(box->textMargins());
}

// The pixels a widget has for its text: a line edit draws in its rows less 2 pixels a side, a
// framed label inside its contents rectangle less half an 'x' of indent.
inline int LineEditTextRoom(const QLineEdit* box) {
    return LineEditTextRows(box).width() - 2 * 2;
}

inline int LabelTextRoom(const QLabel* label) {
    const int indent =
        label->frameWidth() > 0 ? label->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 : 0;
    return label->contentsRect().width() - indent;
}

// Whether `text` shows whole (the cursor's pixel included for an edit).
inline bool FitsIn(const QLineEdit* box, const QString& text) {
    return box->fontMetrics().horizontalAdvance(text) + 1 <= LineEditTextRoom(box);
}
// Whether the glyphs of `text` show whole from top to bottom: the edit centres the font's
// line in its rows and clips to them.
inline bool FitsInHeight(const QLineEdit* box, const QString& text) {
    const QRect rows = LineEditTextRows(box);
    const QFontMetrics metrics = box->fontMetrics();
    const int baseline = rows.top() + (rows.height() - metrics.height() + 1) / 2 + metrics.ascent();
    const QRect ink = metrics.tightBoundingRect(text);
    return baseline + ink.top() >= rows.top() && baseline + ink.bottom() <= rows.bottom();
}
inline bool FitsIn(const QLabel* label, const QString& text) {
    return label->fontMetrics().horizontalAdvance(text) <= LabelTextRoom(label);
}
