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

// A folder for this user's sockets and other run-time files, made 0700 and
// checked to be the user's own (a real folder, owned by the user, no one else
// let in): "$XDG_RUNTIME_DIR/<name>", else "$XDG_CACHE_HOME/<name>/run", else,
// when that path leaves less than `room` bytes of a socket address, the temp
// folder's "<name>-<uid>". Empty when none is private.
QString privateRuntimeFolder(const QString &name, qsizetype room = 0);

// "~/Library/Logs/<name>"
QString logsFolder(const QString &name);
// "~/Library/Application Support/<name>"
QString applicationSupportFolder(const QString &name);

} // namespace XdgPaths
