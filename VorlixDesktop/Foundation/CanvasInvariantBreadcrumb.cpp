/*
 * Appends event lines to a log file without making the caller wait for the disk. log() formats the
 * line on the calling thread and posts the bytes to a serial queue, whose first job opens the
 * file; only queue jobs touch the handle.
 */
#include "CanvasInvariantBreadcrumb.h"

#include "LogRotation.h"
#include "SerialWorkQueue.h"

#include <DesktopIsolationCore/VorlixIdentity.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <memory>

namespace {

SerialWorkQueue &queue()
{
    // Never destroyed, like the handle: writes may come until the process ends.
    static auto *q = new SerialWorkQueue(QStringLiteral("com.quindarvel.vorlix-status.canvas-invariant-log"));
    return *q;
}

// Opened once, on the queue, at the first write; null when it cannot be opened.
QFile *handle()
{
    static QFile *file = []() -> QFile * {
        const QString path = CanvasInvariantBreadcrumb::logURL();
        // Moving must come before opening: an open handle would follow the renamed file.
        LogRotation::moveAsideIfLarger(path, CanvasInvariantBreadcrumb::rotationLimit);
        auto *f = new QFile(path);
        // Unbuffered, so no line waits in the process's memory. A failed open is remembered as
        // null, and later lines are dropped for the rest of the run.
        if (!f->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
            delete f;
            return nullptr;
        }
        return f;
    }();
    return file;
}

} // namespace

namespace CanvasInvariantBreadcrumb {

QString logURL()
{
    static const QString value = [] {
        const QString folder = VorlixIdentity::resolveHome() + QStringLiteral("/logs");
        QDir().mkpath(folder);
        return folder + QStringLiteral("/canvas-invariant.log");
    }();
    return value;
}

void log(const QString &event, const Fields &fields)
{
    QStringList pairs;
    pairs.reserve(fields.size());
    for (const auto &field : fields)
        pairs.append(field.first + QLatin1Char('=') + field.second);
    // The time is taken here, not in the job, so it tells when the event happened even if the
    // queue lags.
    const QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
        + QLatin1Char(' ') + event + QLatin1Char(' ') + pairs.join(QLatin1Char(' ')) + QLatin1Char('\n');
    queue().post([bytes = line.toUtf8()] {
        if (QFile *file = handle())
            file->write(bytes);
    });
}

void waitUntilWritten()
{
    // The queue runs jobs in order, so an empty one finishes after all earlier writes.
    queue().postAndWait([] {});
}

} // namespace CanvasInvariantBreadcrumb
