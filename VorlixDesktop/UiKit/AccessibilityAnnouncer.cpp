/*
 * Reports the item that shows a text to the accessibility bridge as shown, then emits the text,
 * all from one process-wide object.
 */
#include "AccessibilityAnnouncer.h"

#include <QAccessible>
#include <QQmlEngine>
#include <QQuickItem>

AccessibilityAnnouncer *AccessibilityAnnouncer::instance()
{
    static AccessibilityAnnouncer *announcer = new AccessibilityAnnouncer;
    return announcer;
}

AccessibilityAnnouncer *AccessibilityAnnouncer::create(QQmlEngine *, QJSEngine *)
{
    // Without C++ ownership the QML engine would delete the singleton with itself, leaving the
    // static pointer in instance() dangling.
    QQmlEngine::setObjectOwnership(instance(), QQmlEngine::CppOwnership);
    return instance();
}

void AccessibilityAnnouncer::announce(QQuickItem *source, const QString &text)
{
    if (source && QAccessible::isActive()) {
        if (QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(source)) {
            QAccessibleEvent event(iface, QAccessible::ObjectShow);
            QAccessible::updateAccessibility(&event);
        }
    }
    // Emitted even with a null source or accessibility inactive.
    Q_EMIT announced(text, highPriority);
}
