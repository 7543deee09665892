#include "ControlAccessible.h"

#include <QQuickWindow>

namespace {

// Set while Qt Quick makes its own view of a control for us to hold.
bool makingQtView = false;

// A control, or an item that holds the keyboard for the items inside it. A
// web view answers for itself (its page is a tree of its own).
bool isWrapped(QObject *object)
{
    if (object->inherits("QQuickControl"))
        return true;
    auto *item = qobject_cast<QQuickItem *>(object);
    return item && (item->flags() & QQuickItem::ItemIsFocusScope) && !object->inherits("QQuickWebEngineView");
}

// Asked first for the most derived class of an object: a control is
// answered there, before Qt Quick's own factory, with Qt Quick's view inside.
QAccessibleInterface *controlFactory(const QString &, QObject *object)
{
    if (makingQtView || !isWrapped(object))
        return nullptr;
    makingQtView = true;
    QAccessibleInterface *qtView = QAccessible::queryAccessibleInterface(object);
    makingQtView = false;
    if (!qtView)
        return nullptr;
    return new ControlAccessible(static_cast<QQuickItem *>(object), QAccessible::uniqueId(qtView));
}

// Whether `control` is what has the keyboard to assistive technologies: the
// item that has it, or the nearest item above it they see (a page holding
// the keyboard through an item of its own that they do not).
bool holdsKeyboard(QQuickItem *control)
{
    const QQuickWindow *window = control->window();
    for (QQuickItem *item = window ? window->activeFocusItem() : nullptr; item; item = item->parentItem()) {
        if (item == control)
            return true;
        if (QAccessible::queryAccessibleInterface(item))
            return false;
    }
    return false;
}

} // namespace

void ControlAccessible::installFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(controlFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

ControlAccessible::ControlAccessible(QQuickItem *control, QAccessible::Id qtView) : m_control(control), m_qtView(qtView) {}

ControlAccessible::~ControlAccessible()
{
    // Qt Quick's view stays registered under its own id until now.
    if (QAccessible::accessibleInterface(m_qtView))
        QAccessible::deleteAccessibleInterface(m_qtView);
}

QAccessibleInterface *ControlAccessible::qtView() const
{
    return m_control ? QAccessible::accessibleInterface(m_qtView) : nullptr;
}

bool ControlAccessible::isValid() const
{
    const QAccessibleInterface *view = qtView();
    return view && view->isValid();
}

QWindow *ControlAccessible::window() const
{
    const QAccessibleInterface *view = qtView();
    return view ? view->window() : nullptr;
}

QList<std::pair<QAccessibleInterface *, QAccessible::Relation>> ControlAccessible::relations(QAccessible::Relation match) const
{
    const QAccessibleInterface *view = qtView();
    return view ? view->relations(match) : QList<std::pair<QAccessibleInterface *, QAccessible::Relation>>();
}

QAccessibleInterface *ControlAccessible::focusChild() const
{
    const QAccessibleInterface *view = qtView();
    return view ? view->focusChild() : nullptr;
}

QAccessibleInterface *ControlAccessible::childAt(int x, int y) const
{
    const QAccessibleInterface *view = qtView();
    return view ? view->childAt(x, y) : nullptr;
}

QAccessibleInterface *ControlAccessible::parent() const
{
    const QAccessibleInterface *view = qtView();
    return view ? view->parent() : nullptr;
}

QAccessibleInterface *ControlAccessible::child(int index) const
{
    const QAccessibleInterface *view = qtView();
    return view ? view->child(index) : nullptr;
}

int ControlAccessible::childCount() const
{
    const QAccessibleInterface *view = qtView();
    return view ? view->childCount() : 0;
}

int ControlAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    const QAccessibleInterface *view = qtView();
    return view ? view->indexOfChild(child) : -1;
}

QString ControlAccessible::text(QAccessible::Text kind) const
{
    const QAccessibleInterface *view = qtView();
    return view ? view->text(kind) : QString();
}

void ControlAccessible::setText(QAccessible::Text kind, const QString &text)
{
    if (QAccessibleInterface *view = qtView())
        view->setText(kind, text);
}

QRect ControlAccessible::rect() const
{
    const QAccessibleInterface *view = qtView();
    return view ? view->rect() : QRect();
}

QAccessible::Role ControlAccessible::role() const
{
    const QAccessibleInterface *view = qtView();
    if (!view)
        return QAccessible::NoRole;
    const int declared = m_control->property("accessibleRole").toInt();
    return declared > 0 ? QAccessible::Role(declared) : view->role();
}

QAccessible::State ControlAccessible::state() const
{
    const QAccessibleInterface *view = qtView();
    if (!view) {
        QAccessible::State gone;
        gone.invalid = true;
        return gone;
    }
    QAccessible::State state = view->state();
    state.disabled = !m_control->isEnabled();
    // A checkable button's check as it is now: Qt Quick copies it to its
    // view only at some moments (not for a list's rows made while a screen
    // reader listens).
    if (m_control->inherits("QQuickAbstractButton") && m_control->property("checkable").toBool()) {
        state.checkable = true;
        state.checked = m_control->property("checked").toBool();
    }
    state.focused = state.focused && holdsKeyboard(m_control);
    return state;
}

QColor ControlAccessible::foregroundColor() const
{
    const QAccessibleInterface *view = qtView();
    return view ? view->foregroundColor() : QColor();
}

QColor ControlAccessible::backgroundColor() const
{
    const QAccessibleInterface *view = qtView();
    return view ? view->backgroundColor() : QColor();
}

void *ControlAccessible::interface_cast(QAccessible::InterfaceType type)
{
    QAccessibleInterface *view = qtView();
    return view ? view->interface_cast(type) : nullptr;
}
