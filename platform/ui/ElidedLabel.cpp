#include "platform/ui/ElidedLabel.h"

#include <QPainter>
#include <QStyle>

#include <algorithm>

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
}

QString ElidedLabel::ShownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, TextRect().width());
}

void ElidedLabel::SetPreferredWidth(int width) {
    preferredWidth_ = width;
    updateGeometry();
}

QSize ElidedLabel::sizeHint() const {
    QSize hint = QLabel::sizeHint();
    if (preferredWidth_ >= 0)
        hint.setWidth(preferredWidth_);
    return hint;
}

QSize ElidedLabel::minimumSizeHint() const {
    return {Chrome() + fontMetrics().horizontalAdvance(QChar(0x2026)),
            QLabel::minimumSizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    style()->drawItemText(&painter, TextRect(), Qt::AlignLeft | Qt::AlignVCenter, palette(),
                          isEnabled(), ShownText(), foregroundRole());
}

int ElidedLabel::Indent() const {
    if (indent() >= 0)
        return indent();
    // A framed label with no indent of its own indents its text by half an 'x'.
    if (frameWidth() == 0)
        return 0;
    return std::max(0, fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - margin());
}

int ElidedLabel::Chrome() const {
    const QMargins contents = contentsMargins();
    return 2 * frameWidth() + contents.left() + contents.right() + 2 * margin() + Indent();
}

// The contents less margin and indent, as QLabel places its text.
QRect ElidedLabel::TextRect() const {
    QRect rect = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    rect.setLeft(rect.left() + Indent());
    return rect;
}
