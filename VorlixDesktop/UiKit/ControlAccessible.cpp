#include "ControlAccessible.h"

namespace {

// Set while Qt Quick makes its own view of a control for us to hold.
bool makingQtView = false;

// Asked first for the most derived class of an object: a control is
// answered there, before Qt Quick's own factory, with Qt Quick's view inside.
QAccessibleInterface *controlFactory(const QString &, QObject *object)
{
    if (makingQtView || !object->inherits("QQuickControl"))
        return nullptr;
    makingQtView = true;
    QAccessibleInterface *qtView = QAccessible::queryAccessibleInterface(object);
    makingQtView = false;
    if (!qtView)
        return nullptr;
    return new ControlAccessible(static_cast<QQuickItem *>(object), QAccessible::uniqueId(qtView));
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
    return view ? view->role() : QAccessible::NoRole;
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
