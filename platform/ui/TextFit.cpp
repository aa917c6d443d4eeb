#include "platform/ui/TextFit.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

namespace {

// Room a line edit keeps each side of its text inside the contents, and the one pixel of the
// cursor beyond the text, as the edit lays its text out.
constexpr int kLineEditSideMargin = 2;
constexpr int kCursorWidth = 1;

} // namespace

int LineEditWidthFor(QLineEdit* box, const QString& text) {
    box->ensurePolished();
    const QFontMetrics metrics(box->font());
    const QMargins textMargins = box->textMargins();
    const QMargins contents = box->contentsMargins();
    const int inner = metrics.horizontalAdvance(text) + kCursorWidth + 2 * kLineEditSideMargin +
                      textMargins.left() + textMargins.right() + contents.left() + contents.right();
    QStyleOptionFrame option;
    option.initFrom(box);
    option.lineWidth =
        box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    if (box->isReadOnly())
        option.state |= QStyle::State_ReadOnly;
    option.features = QStyleOptionFrame::None;
    return box->style()
        ->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(inner, metrics.height()), box)
        .width();
}

int LabelWidthFor(QLabel* label, const QString& text) {
    label->ensurePolished();
    const QFontMetrics metrics(label->font());
    const int margin = label->margin();
    // A framed label with no indent of its own indents its text by half an 'x'.
    int indent = label->indent();
    if (indent < 0)
        indent =
            label->frameWidth() > 0 ? metrics.horizontalAdvance(QLatin1Char('x')) / 2 - margin : 0;
    const QMargins contents = label->contentsMargins();
    return metrics.horizontalAdvance(text) + std::max(0, indent) + 2 * margin +
           2 * label->frameWidth() + contents.left() + contents.right();
}
