#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// For QML: names a pop-up (a menu, the panel laid over the window) to
// assistive technologies. A pop-up is no item, so Qt Quick's Accessible
// cannot be set on it; the name goes on the item that shows it.
class PopupAccessibility : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // False when `popup` shows in no item yet (it has no content item).
    Q_INVOKABLE bool name(QObject *popup, const QString &name);
};
