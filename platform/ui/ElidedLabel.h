#pragma once

#include <QLabel>

namespace platform {

// A one-line plain-text label that, when its text is wider than its place, shows it elided in
// the middle, so both its start and its end (a file name, say) stay readable. text() keeps the
// whole text.
class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);

    // What the label draws now.
    QString ShownText() const;

    // The width the label asks for whatever its text; where a layout has less room the label
    // gives way down to an ellipsis rather than push its neighbours over.
    void SetPreferredWidth(int width);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect TextRect() const;

    int preferredWidth_ = -1;
};

} // namespace platform
