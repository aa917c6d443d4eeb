#pragma once

#include <QProxyStyle>

#include <functional>

class QAction;
class QMenuBar;

namespace platform {

// Underlines, in each menu of a bar, the letter that Alt takes, as a marked letter is shown,
// while the captions themselves stay as they read: `letterOf` gives the position of that
// letter in the caption as shown, or -1.
class MenuLetterStyle : public QProxyStyle {
public:
    MenuLetterStyle(QMenuBar* bar, std::function<int(const QAction*)> letterOf);

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;

private:
    QMenuBar* bar_;
    std::function<int(const QAction*)> letterOf_;
};

} // namespace platform
