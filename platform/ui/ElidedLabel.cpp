/*
 * Paints the label's text itself, elided to the width that TextRect leaves after margin and
 * indent. The size hints are replaced too, so that a layout can shrink the label.
 */
#include "platform/ui/ElidedLabel.h"

#include "platform/ui/TextFit.h"

#include <QPainter>
#include <QStyle>

namespace platform {

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
}

QString ElidedLabel::ShownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, TextRect().width());
}

void ElidedLabel::SetPreferredWidth(int width) {
    preferredWidth_ = width;
    // Makes the layout ask for the size hints again.
    updateGeometry();
}

QSize ElidedLabel::sizeHint() const {
    QSize hint = QLabel::sizeHint();
    // A negative width means none was set; then QLabel's own hint stands.
    if (preferredWidth_ >= 0)
        hint.setWidth(preferredWidth_);
    return hint;
}

QSize ElidedLabel::minimumSizeHint() const {
    return {LabelChrome(this) + fontMetrics().horizontalAdvance(QChar(0x2026)),
            QLabel::minimumSizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent* event) {
    // Draws the frame only; QLabel's own painting would put the full text underneath.
    QFrame::paintEvent(event);
    QPainter painter(this);
    style()->drawItemText(&painter, TextRect(), Qt::AlignLeft | Qt::AlignVCenter, palette(),
                          isEnabled(), ShownText(), foregroundRole());
}

// The contents less margin and indent, as QLabel places its text.
QRect ElidedLabel::TextRect() const {
    QRect rect = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    rect.setLeft(rect.left() + LabelIndent(this));
    return rect;
}

} // namespace platform
