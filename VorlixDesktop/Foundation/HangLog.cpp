/*
 * Builds the texts of the hang log and appends them to a file that is rotated by size. The text
 * functions only format; append() does all the file work and opens the log anew for each call, so
 * nothing is shared between calls.
 */
#include "HangLog.h"

#include <DesktopIsolationCore/VorlixIdentity.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace HangLog {

namespace {

QString isoTime(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODate);
}

} // namespace

QString path()
{
    return VorlixIdentity::resolveHome() + QStringLiteral("/diagnostics-hang.log");
}

void append(const QString &logPath, const QString &text)
{
    QDir().mkpath(QFileInfo(logPath).absolutePath());
    const QFileInfo info(logPath);
    // The size is checked before writing, so the log can pass the limit by one text and moves
    // aside at the next append.
    if (info.exists() && info.size() > rotateAbove) {
        const QString rotated = logPath + QStringLiteral(".1");
        // QFile::rename does not replace an existing file, so the older generation has to go
        // first.
        QFile::remove(rotated);
        QFile::rename(logPath, rotated);
    }
    const QByteArray bytes = text.toUtf8();
    // The log holds stacks and paths: for the user alone (0600), also when an
    // earlier version left it readable by others.
    constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QFile file(logPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append, ownerOnly))
        return;
    // The permissions given to open() apply only to a file it creates; an existing one is narrowed
    // here, before the new text goes in.
    if (file.permissions() != ownerOnly)
        file.setPermissions(ownerOnly);
    file.write(bytes);
    file.close();
}

QString heading(const QDateTime &detectedAt, qint64 unresponsiveMs, qint64 pid, const QString &build)
{
    return QStringLiteral("===== MAIN-THREAD HANG DETECTED at ") + isoTime(detectedAt) + QStringLiteral(" (unresponsive ≥")
        + QString::number(unresponsiveMs) + QStringLiteral("ms, pid ") + QString::number(pid)
        + QStringLiteral(", version ") + build + QStringLiteral(") =====\n");
}

QString report(const QString &heading, const std::optional<QString> &sample)
{
    return heading + (sample ? *sample : QStringLiteral("(sample unavailable — /usr/bin/sample failed to run)\n"))
        + QStringLiteral("===== END HANG REPORT =====\n");
}

QString recoveryLine(double seconds, const QDateTime &at)
{
    return QStringLiteral("===== MAIN-THREAD HANG RECOVERED after ") + QString::asprintf("%.1f", seconds)
        + QStringLiteral("s at ") + isoTime(at) + QStringLiteral(" =====\n");
}

} // namespace HangLog
