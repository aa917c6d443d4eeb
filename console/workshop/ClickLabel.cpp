/*
 * Turns mouse events into click and double-click callbacks; a click takes a left press and a left
 * release inside the label.
 */
#include "console/workshop/ClickLabel.h"

#include <QMouseEvent>

namespace console {

ClickLabel::ClickLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
}

void ClickLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        pressed_ = true;
    QLabel::mousePressEvent(event);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    const bool click =
        pressed_ && event->button() == Qt::LeftButton && rect().contains(event->pos());
    // Dropped at any release, even one outside, so a later release without its own press makes no
    // click.
    pressed_ = false;
    QLabel::mouseReleaseEvent(event);
    if (click && onClick)
        onClick();
}

void ClickLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double-click makes no click of its own.
    pressed_ = false;
    if (event->button() == Qt::LeftButton && onDoubleClick)
        onDoubleClick();
}

} // namespace console
