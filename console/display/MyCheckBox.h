#pragma once

#include <QCheckBox>

namespace console {

// A check box that knows the position of its quantity in the console packet.
class TMyCheckBox : public QCheckBox {
public:
    TMyCheckBox(QWidget* owner, int position) : QCheckBox(owner), position_(position) {}

    int Position() const { return position_; }

    // The text as it reads, with no '&' taken for a keyboard shortcut.
    void SetPlainText(const QString& text);

private:
    int position_;
};

} // namespace console
