/*
 * Turns the surface name and both flags into one key, such as "card|true|false", and logs only
 * when a process-wide set lacks that key. The QML bridge forwards to the same function, so QML and
 * C++ callers share the set.
 */
#include "WallpaperComposeLog.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSet>

Q_LOGGING_CATEGORY(lcWallpaperCompose, "com.quindarvel.vorlix.wallpaper-compose", QtInfoMsg)

namespace WallpaperComposeLog {

bool note(const QString &surface, bool active, bool hasImage)
{
    static QMutex lock;
    static QSet<QString> seen;
    const QString key = surface + QLatin1Char('|') + (active ? QLatin1String("true") : QLatin1String("false"))
        + QLatin1Char('|') + (hasImage ? QLatin1String("true") : QLatin1String("false"));
    {
        // Lookup and insert happen under one lock, so two threads bringing the same new key cannot
        // both log it.
        QMutexLocker locker(&lock);
        if (seen.contains(key))
            return false;
        seen.insert(key);
    }
    qCInfo(lcWallpaperCompose, "surface=%s TINT=%d PHOTO=%d", qUtf8Printable(surface), active ? 1 : 0,
           hasImage ? 1 : 0);
    return true;
}

} // namespace WallpaperComposeLog

bool ComposeLogBridge::note(const QString &surface, bool active, bool hasImage) const
{
    return WallpaperComposeLog::note(surface, active, hasImage);
}
