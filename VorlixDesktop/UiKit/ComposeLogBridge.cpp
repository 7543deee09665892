/*
 * Forwards a QML call to the static log and returns its result.
 */
#include "ComposeLogBridge.h"

#include "WallpaperComposeLog.h"

bool ComposeLogBridge::note(const QString &surface, bool active, bool hasImage) const
{
    return WallpaperComposeLog::note(surface, active, hasImage);
}
