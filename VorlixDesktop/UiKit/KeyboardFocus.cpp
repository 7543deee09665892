#include "KeyboardFocus.h"

#include <QQuickWindow>

namespace {

// A field takes typed text: a text input or a text edit, also inside a control.
bool isField(const QQuickItem *item)
{
    return (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"))
        && !item->property("readOnly").toBool();
}

} // namespace

bool KeyboardFocus::holds(const QQuickItem *root, const QQuickItem *item)
{
    for (const QQuickItem *each = item; each; each = each->parentItem()) {
        if (each == root)
            return true;
    }
    return false;
}

QQuickItem *KeyboardFocus::firstControl(QQuickItem *root) const
{
    if (!root || !root->window())
        return nullptr;
    QQuickItem *first = nullptr;
    // Tab's order inside the root, once round (the chain comes back to where
    // it started, or leaves the root).
    QQuickItem *each = root->nextItemInFocusChain(true);
    for (int steps = 0; each && each != root && holds(root, each) && steps < 500; ++steps) {
        if (isField(each))
            return each;
        if (!first)
            first = each;
        QQuickItem *next = each->nextItemInFocusChain(true);
        if (next == first)
            break;
        each = next;
    }
    return first;
}

bool KeyboardFocus::takeFirst(QQuickItem *root) const
{
    QQuickItem *first = firstControl(root);
    if (!first)
        return false;
    // As Tab puts it there: the control shows where the keyboard is.
    first->forceActiveFocus(Qt::TabFocusReason);
    return true;
}

bool KeyboardFocus::handOn(QQuickItem *scope) const
{
    QQuickWindow *window = scope ? scope->window() : nullptr;
    QQuickItem *focused = window ? window->activeFocusItem() : nullptr;
    if (!focused || !holds(scope, focused) || (focused != scope && focused->isVisible()))
        return false;
    QQuickItem *next = firstControl(scope);
    if (!next)
        return false;
    next->forceActiveFocus(Qt::TabFocusReason);
    return true;
}
