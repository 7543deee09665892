#include "ZavDiagFile.h"

#include "LogRotation.h"
#include "SerialWorkQueue.h"
#include "SignalSafeWrite.h"

#include <DesktopIsolationCore/VorlixIdentity.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

SerialWorkQueue &fileQueue()
{
    // Never destroyed: exit handlers write through it after static destructors run.
    static auto *queue = new SerialWorkQueue(QStringLiteral("com.quindarvel.vorlix.cmddiag.file"));
    return *queue;
}

void writeAll(int fd, const QByteArray &bytes)
{
    signalSafeWriteAll(fd, bytes.constData(), bytes.size());
}

// Runs on the file queue. Checked before every line, so the log never grows
// more than one line past the limit, however long the run.
void moveAsideIfOversized(const QString &path)
{
    struct stat st{};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0 && st.st_size > ZavDiagFile::rotationLimit)
        LogRotation::moveAsideIfLarger(path, ZavDiagFile::rotationLimit);
}

// Runs on the file queue.
void writeLine(const QString &message, const QDateTime &at, ZavDiagFile::Echo echo = ZavDiagFile::Echo::StandardError)
{
    const QByteArray line = (QLatin1Char('[') + at.toString(Qt::ISODate) + QStringLiteral("] ") + message
                             + QLatin1Char('\n')).toUtf8();
    if (echo == ZavDiagFile::Echo::StandardError)
        writeAll(STDERR_FILENO, (QStringLiteral("VORLIX-ZAV-DIAG: ") + message + QLatin1Char('\n')).toUtf8());

    const QString path = ZavDiagFile::path();
    moveAsideIfOversized(path);
    if (!QFileInfo::exists(path))
        QDir().mkpath(QFileInfo(path).absolutePath());
    // One append per line, so lines written from a signal handler through
    // another descriptor never land inside this one.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    writeAll(fd, line);
    ::close(fd);
}

} // namespace

namespace ZavDiagFile {

QString path()
{
    static const QString value = VorlixIdentity::resolveHome() + QStringLiteral("/logs/zav-diag.log");
    return value;
}

bool verbose()
{
    static const bool value = QFileInfo::exists(VorlixIdentity::resolveHome() + QStringLiteral("/zav-diag.enabled"));
    return value;
}

void log(const QString &message, Echo echo)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    fileQueue().post([message, now, echo] { writeLine(message, now, echo); });
}

void moveAsideIfOversizedNow()
{
    fileQueue().postAndWait([] { moveAsideIfOversized(path()); });
}

void logNow(const QString &message)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    fileQueue().postAndWait([message, now] { writeLine(message, now); });
}

} // namespace ZavDiagFile
