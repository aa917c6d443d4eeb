#include "platform/ui/TextFit.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

namespace platform {

namespace {

// Room a line edit keeps each side of its text inside the contents, and the one pixel of the
// cursor beyond the text, as the edit lays its text out.
constexpr int kLineEditSideMargin = 2;
constexpr int kCursorWidth = 1;

QStyleOptionFrame LineEditOption(const QLineEdit* box) {
    QStyleOptionFrame option;
    option.initFrom(box);
    option.lineWidth =
        box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    if (box->isReadOnly())
        option.state |= QStyle::State_ReadOnly;
    option.features = QStyleOptionFrame::None;
    return option;
}

} // namespace

int LineEditWidthFor(QLineEdit* box, const QString& text) {
    box->ensurePolished();
    const QFontMetrics metrics(box->font());
    const QMargins textMargins = box->textMargins();
    const QMargins contents = box->contentsMargins();
    const int inner = metrics.horizontalAdvance(text) + kCursorWidth + 2 * kLineEditSideMargin +
                      textMargins.left() + textMargins.right() + contents.left() + contents.right();
    const QStyleOptionFrame option = LineEditOption(box);
    return box->style()
        ->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(inner, metrics.height()), box)
        .width();
}

int LineEditHeightFor(QLineEdit* box, const QString& text) {
    box->ensurePolished();
    const QFontMetrics metrics(box->font());
    const QRect ink = metrics.tightBoundingRect(text);
    const QStyleOptionFrame option = LineEditOption(box);
    const QMargins textMargins = box->textMargins();
    const QMargins contents = box->contentsMargins();
    const int around = 2 * option.lineWidth + textMargins.top() + textMargins.bottom() +
                       contents.top() + contents.bottom();
    // The edit centres its line (the font's whole height) in the room inside its frame and
    // margins and clips to that room: the glyphs must lie within it.
    for (int height = around + 1;; ++height) {
        const int room = height - around;
        const int baseline = (room - metrics.height() + 1) / 2 + metrics.ascent();
        if (baseline + ink.top() >= 0 && baseline + ink.bottom() <= room - 1)
            return height;
        if (room > 4 * metrics.height())
            return height;
    }
}

int LabelWidthFor(QLabel* label, const QString& text) {
    label->ensurePolished();
    return QFontMetrics(label->font()).horizontalAdvance(text) + LabelChrome(label);
}

int LabelIndent(const QLabel* label) {
    if (label->indent() >= 0)
        return label->indent();
    // A framed label with no indent of its own indents its text by half an 'x'.
    if (label->frameWidth() == 0)
        return 0;
    return std::max(0, QFontMetrics(label->font()).horizontalAdvance(QLatin1Char('x')) / 2 -
                           label->margin());
}

int LabelChrome(const QLabel* label) {
    const QMargins contents = label->contentsMargins();
    return 2 * label->frameWidth() + contents.left() + contents.right() + 2 * label->margin() +
           LabelIndent(label);
}

} // namespace platform
