/*
 * Gives a masked field an accessible view that answers from the field's QML properties and reports
 * bullets for its text. adopt() is the entry: it checks the echo mode, registers the factory,
 * drops a cached view of another class and looks the field up again, which leads Qt through
 * secureFieldFactory to a new object. The view holds a guarded pointer that turns null when the
 * item is destroyed, so methods reading the field test field() first. The value, text ranges and
 * character count come from masked() and therefore agree with each other.
 */
#include "SecureFieldAccessible.h"

#include <QQuickWindow>

namespace {

// TextInput.EchoMode: Normal, NoEcho, Password, PasswordEchoOnEdit.
constexpr int noEcho = 1;

// Asked first for the most derived class of an object: a masked field is
// answered there, before Qt Quick's own view of it.
QAccessibleInterface *secureFieldFactory(const QString &, QObject *object)
{
    // Null lets Qt go on to its other factories. The same test makes the downcast below valid, as
    // masks() accepts only a QQuickItem.
    if (!SecureFieldAccessible::masks(object))
        return nullptr;
    return new SecureFieldAccessible(static_cast<QQuickItem *>(object));
}

} // namespace

SecureFieldAccessible::SecureFieldAccessible(QQuickItem *field) : QAccessibleObject(field), m_field(field) {}

void SecureFieldAccessible::installFactory()
{
    // A local static is initialised once per process, so repeated adopt() calls register a single
    // time.
    static const bool installed = [] {
        QAccessible::installFactory(secureFieldFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

bool SecureFieldAccessible::masks(QObject *object)
{
    const auto *item = qobject_cast<QQuickItem *>(object);
    if (!item)
        return false;
    // An item without this property yields an invalid variant and is refused, as is Normal (0); 1,
    // 2 and 3 pass.
    const QVariant echo = object->property("echoMode");
    return echo.isValid() && echo.toInt() >= noEcho;
}

bool SecureFieldAccessible::adopt(QQuickItem *field)
{
    if (!masks(field))
        return false;
    // Has to precede the look-ups, which reach this class only through the registered factory.
    installFactory();
    QAccessibleInterface *current = QAccessible::queryAccessibleInterface(field);
    // A field adopted earlier already has this class and keeps its view.
    if (current && !dynamic_cast<SecureFieldAccessible *>(current)) {
        // Forgotten: the next look-up asks the factory, which now knows the field masks.
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(current));
        current = QAccessible::queryAccessibleInterface(field);
    }
    return dynamic_cast<SecureFieldAccessible *>(current) != nullptr;
}

QWindow *SecureFieldAccessible::window() const
{
    return field() ? field()->window() : nullptr;
}

QAccessibleInterface *SecureFieldAccessible::parent() const
{
    if (!field())
        return nullptr;
    QQuickWindow *window = field()->window();
    QQuickItem *content = window ? window->contentItem() : nullptr;
    // The nearest ancestor that assistive technologies see; the window at the top.
    for (QQuickItem *ancestor = field()->parentItem(); ancestor; ancestor = ancestor->parentItem()) {
        // The content item stands for the window, so the walk ends there with the window's own
        // interface.
        if (ancestor == content)
            return window ? QAccessible::queryAccessibleInterface(window) : nullptr;
        if (QAccessibleInterface *seen = QAccessible::queryAccessibleInterface(ancestor))
            return seen;
    }
    return nullptr;
}

QString SecureFieldAccessible::text(QAccessible::Text kind) const
{
    if (!field())
        return {};
    switch (kind) {
    case QAccessible::Name:
        // The label the field shows while empty.
        return field()->property("placeholderText").toString();
    case QAccessible::Value:
        return masked();
    default:
        return {};
    }
}

QRect SecureFieldAccessible::rect() const
{
    if (!field() || !field()->window())
        return {};
    // Item to scene, then scene to screen; a rotated or scaled field reports its bounding
    // rectangle, rounded to whole pixels.
    const QRectF scene = field()->mapRectToScene(QRectF(0, 0, field()->width(), field()->height()));
    return QRect(field()->window()->mapToGlobal(scene.topLeft().toPoint()), scene.size().toSize());
}

QAccessible::State SecureFieldAccessible::state() const
{
    QAccessible::State state;
    if (!field()) {
        // With the field gone only this flag is set, since nothing else can be read.
        state.invalid = true;
        return state;
    }
    state.editable = true;
    state.focusable = true;
    state.passwordEdit = true;
    state.focused = field()->hasActiveFocus();
    state.disabled = !field()->isEnabled();
    state.readOnly = field()->property("readOnly").toBool();
    state.invisible = !field()->isVisible() || field()->opacity() <= 0;
    return state;
}

void *SecureFieldAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // Each base has its own address within the object, so the cast must happen before the pointer
    // becomes void*; a plain `this` would be read through the wrong table.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    if (type == QAccessible::ActionInterface)
        return static_cast<QAccessibleActionInterface *>(this);
    return nullptr;
}

QString SecureFieldAccessible::masked() const
{
    // Only the length is read, not the text: length 5 gives five bullets.
    const int length = field() ? field()->property("length").toInt() : 0;
    return QString(length, QChar(0x2022));
}

void SecureFieldAccessible::selection(int, int *startOffset, int *endOffset) const
{
    *startOffset = field() ? field()->property("selectionStart").toInt() : 0;
    *endOffset = field() ? field()->property("selectionEnd").toInt() : 0;
}

int SecureFieldAccessible::selectionCount() const
{
    // A single selection at most: 2 to 5 counts as one, 3 to 3 is just a cursor.
    int start = 0, end = 0;
    selection(0, &start, &end);
    return start == end ? 0 : 1;
}

int SecureFieldAccessible::cursorPosition() const
{
    return field() ? field()->property("cursorPosition").toInt() : 0;
}

void SecureFieldAccessible::setCursorPosition(int position)
{
    if (field())
        field()->setProperty("cursorPosition", position);
}

QString SecureFieldAccessible::text(int startOffset, int endOffset) const
{
    // Offsets 1 to 4 give three bullets.
    return masked().mid(startOffset, endOffset - startOffset);
}

int SecureFieldAccessible::characterCount() const
{
    return int(masked().size());
}

QString SecureFieldAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    *startOffset = offset;
    *endOffset = offset;
    return {};
}

QStringList SecureFieldAccessible::actionNames() const
{
    return {QAccessibleActionInterface::setFocusAction()};
}

void SecureFieldAccessible::doAction(const QString &actionName)
{
    if (actionName == QAccessibleActionInterface::setFocusAction() && field())
        field()->forceActiveFocus(Qt::OtherFocusReason);
}
