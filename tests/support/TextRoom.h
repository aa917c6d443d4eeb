#pragma once

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

using namespace platform;

// The pixels a widget has for its text, read from the style the way the widget paints: a
// line edit draws inside the style's contents rectangle less its text margins and 2 pixels a
// side, a framed label inside its contents rectangle less half an 'x' of indent.
inline int LineEditTextRoom(const QLineEdit* box) {
    QStyleOptionFrame option;
    option.initFrom(box);
    option.lineWidth =
        box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box) : 0;
    option.state |= QStyle::State_Sunken;
    const QRect contents = box->style()
                               ->subElementRect(QStyle::SE_LineEditContents, &option, box)
                               .marginsRemoved(box->textMargins());
    return contents.width() - 2 * 2;
}

// The rows of pixels a line edit shows its text in, read the same way.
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
