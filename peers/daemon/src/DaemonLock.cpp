/*
 * Guards a daemon's home with an flock on its pid file. The lock lives as long as the open
 * descriptor, and the kernel drops it when the process dies, so a leftover file does not block the
 * next start.
 */
#include "DaemonLock.h"

#include "QuickStatus.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

DaemonLock::DaemonLock(QString path) : m_path(std::move(path)) {}

DaemonLock::~DaemonLock()
{
    release();
}

bool DaemonLock::acquire(QString *error)
{
    const QByteArray path = QFile::encodeName(m_path);
    // O_CLOEXEC keeps programs the daemon starts from inheriting the lock and holding it past the
    // daemon's end; O_NOFOLLOW fails on a symbolic link.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        *error = QStringLiteral("cannot open %1: %2").arg(m_path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        const auto pid = holder(m_path);
        *error = pid ? QStringLiteral("a daemon is already running for this home (pid %1)").arg(*pid)
                     : QStringLiteral("a daemon is already running for this home");
        return false;
    }
    const QByteArray text = QByteArray::number(qint64(::getpid())) + '\n';
    // Truncating comes after locking: a second daemon would otherwise wipe the running one's pid.
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, text.constData(), size_t(text.size()), 0) != text.size()) {
        *error = QStringLiteral("cannot write %1").arg(m_path);
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void DaemonLock::release()
{
    if (m_fd < 0)
        return;
    // Empty the file while still holding the lock, so no reader sees a stale pid.
    if (::ftruncate(m_fd, 0) != 0) {
    }
    ::close(m_fd);
    // Makes a second release, such as the destructor's, do nothing.
    m_fd = -1;
}

std::optional<qint64> DaemonLock::holder(const QString &path)
{
    const std::optional<long long> pid = QuickStatus::lockHolder(QFile::encodeName(path).toStdString());
    return pid ? std::optional<qint64>(*pid) : std::nullopt;
}
