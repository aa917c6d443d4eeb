/*
 * Gives a bar's menus Alt keys, and lets a plain letter pick an item in an open menu, without
 * marks in the captions. Update rebuilds keys_ from the bar's captions and puts the event filter
 * on its menus. KeyOf and LetterOf read keys_, the bar's style through LetterOf, so the letters
 * stay as the last Update left them. A letter typed in a watched menu goes through eventFilter to
 * PickByLetter.
 */
#include "platform/ui/MenuKeys.h"

#include "platform/ui/MenuLetterStyle.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QWidget>

namespace platform {

namespace {

// A caption as shown: a doubled '&' stands for one.
QString Shown(const QAction* action) {
    QString text = action->text();
    text.replace("&&", "&");
    return text;
}

} // namespace

MenuKeys::MenuKeys(QWidget* window, QMenuBar* bar) : QObject(window), window_(window), bar_(bar) {
    bar_->setStyle(
        new MenuLetterStyle(bar_, [this](const QAction* action) { return LetterOf(action); }));
    Update();
}

void MenuKeys::Update() {
    for (const Key& key : keys_)
        delete key.shortcut;
    keys_.clear();
    // Letters go out in bar order: once "File" has F, "Format" gets O, at position 1. A caption
    // with no free ASCII letter or digit gets no entry.
    QSet<QChar> taken;
    for (QAction* action : bar_->actions()) {
        if (action->isSeparator() || !action->isVisible())
            continue;
        // Comes before the letter search, so a menu left without an Alt key still takes letters
        // once it is open.
        if (action->menu())
            Watch(action->menu());
        const QString shown = Shown(action);
        for (int at = 0; at < shown.size(); ++at) {
            const QChar letter = shown[at].toUpper();
            if (!letter.isLetterOrNumber() || letter.unicode() > 0x7f || taken.contains(letter))
                continue;
            taken.insert(letter);
            auto* shortcut = new QAction(window_);
            // Qt's key codes for A to Z and 0 to 9 equal the character codes, so the upper-case
            // letter converts directly.
            shortcut->setShortcut(QKeySequence(Qt::ALT | Qt::Key(letter.unicode())));
            shortcut->setShortcutContext(Qt::WindowShortcut);
            connect(shortcut, &QAction::triggered, this, [this, action] {
                // Asked at each press, since the item may have been hidden or disabled after
                // Update.
                if (!action->isVisible() || !action->isEnabled())
                    return;
                if (action->menu())
                    bar_->setActiveAction(action);
                else
                    action->trigger();
            });
            window_->addAction(shortcut);
            keys_.push_back({action, shortcut, at});
            break;
        }
    }
    bar_->update();
}

QKeySequence MenuKeys::KeyOf(const QAction* action) const {
    for (const Key& key : keys_)
        if (key.target == action)
            return key.shortcut->shortcut();
    return {};
}

int MenuKeys::LetterOf(const QAction* action) const {
    for (const Key& key : keys_)
        if (key.target == action)
            return key.letter;
    return -1;
}

// Recursion reaches the submenus present now; one added later takes letters only after another
// Update.
void MenuKeys::Watch(QMenu* menu) {
    menu->removeEventFilter(this);
    menu->installEventFilter(this);
    for (QAction* action : menu->actions())
        if (action->menu())
            Watch(action->menu());
}

bool MenuKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* menu = qobject_cast<QMenu*>(watched);
        const auto* key = static_cast<QKeyEvent*>(event);
        // Digits typed on the keypad carry this modifier and count as plain ones.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (menu && (mods == Qt::NoModifier || mods == Qt::ShiftModifier) &&
            key->text().size() == 1 && key->text()[0].isLetterOrNumber())
            return PickByLetter(menu, key->text());
    }
    return QObject::eventFilter(watched, event);
}

// One item with that first letter runs (or opens); several take turns being highlighted.
bool MenuKeys::PickByLetter(QMenu* menu, const QString& letter) {
    std::vector<QAction*> matches;
    for (QAction* action : menu->actions())
        if (!action->isSeparator() && action->isVisible() && action->isEnabled() &&
            Shown(action).startsWith(letter, Qt::CaseInsensitive))
            matches.push_back(action);
    if (matches.empty())
        return false;
    if (matches.size() == 1) {
        menu->setActiveAction(matches.front());
        // Return makes the menu run the item or open its submenu. The event carries no text, so
        // eventFilter lets it through instead of picking again.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(menu, &press);
        return true;
    }
    // Moves one past the highlighted match and wraps: with three matches and the last active, (2 +
    // 1) % 3 gives 0. When none of them is active, the first is taken.
    std::size_t next = 0;
    for (std::size_t i = 0; i < matches.size(); ++i)
        if (matches[i] == menu->activeAction())
            next = (i + 1) % matches.size();
    menu->setActiveAction(matches[next]);
    return true;
}

} // namespace platform
