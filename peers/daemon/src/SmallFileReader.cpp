/*
 * Opens the file first and then examines the open descriptor, so the type and size checks concern
 * the very file that is read, even if the path is replaced meanwhile. A failure comes back as a
 * Result without the bytes read so far.
 */
#include "SmallFileReader.h"

#include <QFile>
#include <QScopeGuard>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SmallFileReader {

namespace {

Result unreadable(const QString &why)
{
    return Result{Result::Kind::Unreadable, {}, why};
}

Result fromErrno(int error)
{
    // ENOTDIR means that a parent in the path is no folder, so the file cannot exist either.
    if (error == ENOENT || error == ENOTDIR)
        return Result{Result::Kind::Missing, {}, {}};
    return unreadable(QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace

Result read(const QString &path, qint64 limitBytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return fromErrno(errno);
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return fromErrno(errno);
    if (!S_ISREG(st.st_mode))
        return unreadable(QStringLiteral("not a regular file"));
    const QString tooLarge = QStringLiteral("larger than %1 bytes").arg(limitBytes);
    if (st.st_size > limitBytes)
        return unreadable(tooLarge);
    // The limit holds however the file grows while it is read.
    QByteArray bytes;
    char chunk[16 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof(chunk));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return unreadable(QString::fromLocal8Bit(std::strerror(errno)));
        }
        if (got == 0)
            break;
        bytes.append(chunk, got);
        // Checked after the append, so memory use can pass the limit by at most one 16 KiB chunk.
        // A file of exactly limitBytes is accepted.
        if (bytes.size() > limitBytes)
            return unreadable(tooLarge);
    }
    return Result{Result::Kind::Read, std::move(bytes), {}};
}

} // namespace SmallFileReader
