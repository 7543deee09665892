#pragma once

#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

Q_DECLARE_LOGGING_CATEGORY(lcWallpaperCompose)

// Logs once per process each combination of surface name, wallpaper look and
// photo presence that a glass surface composed itself with. Any thread.
namespace WallpaperComposeLog {

// True when this call wrote the entry (the combination was new).
bool note(const QString &surface, bool active, bool hasImage);

} // namespace WallpaperComposeLog

// WallpaperComposeLog for QML surfaces.
class ComposeLogBridge : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(WallpaperComposeLog)
    QML_SINGLETON
public:
    static ComposeLogBridge *create(QQmlEngine *, QJSEngine *) { return new ComposeLogBridge; }
    Q_INVOKABLE bool note(const QString &surface, bool active, bool hasImage) const;
};
