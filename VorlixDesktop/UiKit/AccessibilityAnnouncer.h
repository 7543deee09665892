#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;
class QQuickItem;

// Speaks a short text to assistive technologies. Qt's AT-SPI bridge carries no
// announcement or alert event, so the announcement is the one a screen reader
// presents for alerts: the item that shows the text (an element of the alert
// role named by the text) is reported as showing, which reaches the bus as
// "object:state-changed:showing". The text and its priority are also
// published as `announced`.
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
