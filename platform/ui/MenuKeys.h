#pragma once

#include <QKeySequence>
#include <QObject>

#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace platform {

// Reaches a window's menus from the keyboard without marking letters in their captions
// (captions come from message files and are shown as they read): Alt + a letter opens a menu
// of the bar, and in an open menu a letter picks the item whose caption begins with it, as
// the original platform does for menus without marked letters. A menu of the bar gets the
// first letter of its caption that no menu before it took. Call Update after the captions
// change. The letter each menu of the bar takes is underlined.
class MenuKeys : public QObject {
public:
    MenuKeys(QWidget* window, QMenuBar* bar);
    void Update();
    // The Alt key that opens the bar's menu (or runs its item) `action`; empty when none.
    QKeySequence KeyOf(const QAction* action) const;
    // Where that letter stands in the caption as shown; -1 when there is none.
    int LetterOf(const QAction* action) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Watch(QMenu* menu);
    bool PickByLetter(QMenu* menu, const QString& letter);

    QWidget* window_;
    QMenuBar* bar_;
    struct Key {
        const QAction* target;
        QAction* shortcut; // owned by the window
        int letter;
    };
    std::vector<Key> keys_;
};

} // namespace platform
