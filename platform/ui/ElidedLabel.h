#pragma once

#include <QLabel>

// A one-line plain-text label that, when its text is wider than its place, shows it elided in
// the middle, so both its start and its end (a file name, say) stay readable. text() keeps the
// whole text.
class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);

    // What the label draws now.
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect TextRect() const;
};
