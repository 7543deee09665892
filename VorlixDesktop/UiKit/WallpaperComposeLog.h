#pragma once

#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcWallpaperCompose)

// Logs once per process each combination of surface name, wallpaper look and
// photo presence that a glass surface composed itself with. Any thread.
namespace WallpaperComposeLog {

// True when this call wrote the entry (the combination was new).
bool note(const QString &surface, bool active, bool hasImage);

} // namespace WallpaperComposeLog
