#pragma once

#include <QAccessible>
#include <QAccessibleInterface>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

// The controls a person works with from the keyboard or a screen reader: each must have a
// name of its own.
inline bool Interactive(QAccessible::Role role) {
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ButtonDropGrid:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::EditableText:
    case QAccessible::PageTab:
    case QAccessible::ComboBox:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::MenuItem:
    case QAccessible::ProgressBar:
        return true;
    default:
        return false;
    }
}

// Where an element stands, for the failure message: its widget's class and name, or its
// parent's and its own text when it is no widget of its own (a tab, a menu item).
inline QString Where(QAccessibleInterface* element) {
    const QObject* object = element->object();
    QString where =
        object ? QString("%1 '%2'").arg(object->metaObject()->className(), object->objectName())
               : QString("(part)");
    for (QAccessibleInterface* up = element->parent(); up; up = up->parent())
        if (const QObject* owner = up->object(); owner && !owner->objectName().isEmpty()) {
            where += " in '" + owner->objectName() + "'";
            break;
        }
    return where + " role " + QString::number(element->role(), 16);
}

// Every shown interactive element of `window`'s accessible tree (menus included, shown or
// not) whose name is empty or carries markup, each as a line naming it.
inline QStringList UnnamedControls(QWidget* window) {
    static const QRegularExpression markup("<\\s*/?\\s*[A-Za-z][^>]*>");
    QStringList found;
    QSet<QAccessibleInterface*> seen;
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* element) {
        if (!element || seen.contains(element))
            return;
        seen.insert(element);
        const QAccessible::Role role = element->role();
        const bool menu = role == QAccessible::PopupMenu || role == QAccessible::MenuBar;
        if (element->state().invisible && !menu)
            return;
        if (Interactive(role)) {
            const QString name = element->text(QAccessible::Name);
            if (name.trimmed().isEmpty())
                found << "no name: " + Where(element);
            else if (markup.match(name).hasMatch())
                found << "markup in '" + name + "': " + Where(element);
            // A tool tip is read out as the description: as plain text too.
            if (const QString said = element->text(QAccessible::Description);
                markup.match(said).hasMatch())
                found << "markup in the description '" + said + "': " + Where(element);
        }
        for (int i = 0; i < element->childCount(); ++i)
            walk(element->child(i));
    };
    walk(QAccessible::queryAccessibleInterface(window));
    return found;
}
