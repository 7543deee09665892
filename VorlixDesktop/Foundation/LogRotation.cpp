/*
 * Moves an oversized log to a single older file beside it.
 */
#include "LogRotation.h"

#include <QFile>
#include <QFileInfo>

namespace LogRotation {

QString olderGenerationPath(const QString &logPath)
{
    const QFileInfo info(logPath);
    const QString suffix = info.suffix();
    if (suffix.isEmpty())
        return logPath + QStringLiteral(".1.log");
    // The dot stays: "trace.log" loses "log" and gains "1.log", giving "trace.1.log".
    return logPath.left(logPath.size() - suffix.size()) + QStringLiteral("1.log");
}

bool moveAsideIfLarger(const QString &logPath, qint64 limit)
{
    const QFileInfo info(logPath);
    if (!info.exists() || info.size() <= limit)
        return false;
    const QString older = olderGenerationPath(logPath);
    // QFile::rename does not overwrite, so the older generation must go first.
    QFile::remove(older);
    return QFile::rename(logPath, older);
}

} // namespace LogRotation
