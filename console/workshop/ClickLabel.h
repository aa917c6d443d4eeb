#pragma once

#include <QLabel>

#include <functional>

namespace console {

// A label that reports clicks and double-clicks in the order the user made them: the click of
// the first press, then the double-click, and no second click.
class ClickLabel : public QLabel {
public:
    explicit ClickLabel(QWidget* parent = nullptr);

    std::function<void()> onClick;
    std::function<void()> onDoubleClick;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool pressed_ = false;
};

} // namespace console
