/*
 * Underlines one letter in the items of a single menu bar by handing the base style a copy of the
 * item whose text has a '&' put in; other drawing passes through unchanged.
 */
#include "platform/ui/MenuLetterStyle.h"

#include <QApplication>
#include <QMenuBar>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

namespace platform {

namespace {

// `caption` (where "&&" shows one '&') with a mark before the shown letter at `letter`.
QString MarkLetter(const QString& caption, int letter) {
    // Counts characters as shown, a doubled '&' being one: "R&&D" with letter 2 becomes "R&&&D".
    QString marked;
    int shown = 0;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (shown == letter)
            marked += '&';
        marked += caption[i];
        if (caption[i] == '&' && i + 1 < caption.size() && caption[i + 1] == '&')
            marked += caption[++i];
        ++shown;
    }
    return marked;
}

} // namespace

MenuLetterStyle::MenuLetterStyle(QMenuBar* bar, std::function<int(const QAction*)> letterOf)
    // The bar keeps the look of the rest of the window.
    : QProxyStyle(QStyleFactory::create(QApplication::style()->name())), bar_(bar),
      letterOf_(std::move(letterOf)) {
    // QWidget::setStyle takes no ownership; as a child, the style is deleted with the bar.
    setParent(bar);
}

void MenuLetterStyle::drawControl(ControlElement element, const QStyleOption* option,
                                  QPainter* painter, const QWidget* widget) const {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (element == CE_MenuBarItem && item && widget == bar_) {
        // The option names no action, so the item is found by its place in the bar.
        const QAction* action = bar_->actionAt(item->rect.center());
        const int letter = action ? letterOf_(action) : -1;
        // A caption with a lone '&' already marks a letter and is drawn as it stands.
        if (letter >= 0 && !QString(item->text).remove("&&").contains('&')) {
            QStyleOptionMenuItem marked(*item);
            marked.text = MarkLetter(item->text, letter);
            QProxyStyle::drawControl(element, &marked, painter, widget);
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

} // namespace platform
