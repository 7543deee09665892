#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

// For QML: a masked text field asks, once complete, to read to assistive
// technologies by its label and never by its text (SecureFieldAccessible).
class SecureFieldAccessibility : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // False when the field does not mask its text.
    Q_INVOKABLE bool adopt(QQuickItem *field);
};
