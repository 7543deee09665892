#pragma once

#include <QByteArray>
#include <QString>

// Appends to a log file the app owns (0600, its folder 0700) that never grows
// far past a limit: above it, the file is moved aside to "<name>.1.log",
// replacing the older generation there. Errors lose the line silently.
namespace CappedLogFile {

inline constexpr qint64 defaultLimit = 2 * 1024 * 1024;

void append(const QString &path, const QByteArray &bytes, qint64 limit = defaultLimit);

} // namespace CappedLogFile
