#pragma once

#include <QString>

// Where the Linux build keeps what the product keeps in the user's Library:
// logs under $XDG_STATE_HOME, application data under $XDG_DATA_HOME.
namespace XdgPaths {

QString homeDirectory();
QString configHome();   // $XDG_CONFIG_HOME or ~/.config
QString dataHome();     // $XDG_DATA_HOME or ~/.local/share
QString stateHome();    // $XDG_STATE_HOME or ~/.local/state
QString cacheHome();    // $XDG_CACHE_HOME or ~/.cache
QString runtimeDir();   // $XDG_RUNTIME_DIR, or empty

// "~/Library/Logs/<name>"
QString logsFolder(const QString &name);
// "~/Library/Application Support/<name>"
QString applicationSupportFolder(const QString &name);

} // namespace XdgPaths
