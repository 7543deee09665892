#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;
#include <QQuickItem>

// Speaks a short text to assistive technologies: an alert event for the item
// that shows it (the high-priority announcement of this platform).
class AccessibilityAnnouncer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static constexpr int highPriority = 90;

    static AccessibilityAnnouncer *instance();
    static AccessibilityAnnouncer *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE void announce(QQuickItem *source, const QString &text);

Q_SIGNALS:
    void announced(const QString &text, int priority);

private:
    AccessibilityAnnouncer() = default;
};
