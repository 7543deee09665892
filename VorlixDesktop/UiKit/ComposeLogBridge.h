/*
 * Lets QML call the static compose log through a stateless singleton registered under the log's
 * own name.
 */
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// WallpaperComposeLog for QML surfaces.
class ComposeLogBridge : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(WallpaperComposeLog)
    QML_SINGLETON
public:
    // The QML engine calls this and owns the object it returns.
    static ComposeLogBridge *create(QQmlEngine *, QJSEngine *) { return new ComposeLogBridge; }
    Q_INVOKABLE bool note(const QString &surface, bool active, bool hasImage) const;
};
