/*
 * Finds the file at the end of a path's links, works out its mode and owner, and hands the bytes
 * to AtomicFileWriter. write() calls resolvedTarget() first, and its checks and the write itself
 * then use the resolved path.
 */
#include "HomeFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kMaxLinkHops = 40;

QString readLink(const QString &path)
{
    QByteArray buffer(PATH_MAX, Qt::Uninitialized);
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), buffer.data(), size_t(buffer.size()));
    if (length < 0)
        return {};
    // readlink adds no terminating zero; the returned length alone marks the end.
    buffer.truncate(length);
    return QFile::decodeName(buffer);
}

} // namespace

namespace HomeFileWriter {

std::optional<QString> resolvedTarget(const QString &path)
{
    QString current = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // The loop looks at up to 41 paths, so a chain of 40 links still resolves, while links in a
    // circle end in nullopt.
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        // A path that cannot be examined ends the chain as well, so a dangling link gives the name
        // of the file to be created.
        struct stat info {};
        if (::lstat(QFile::encodeName(current).constData(), &info) != 0 || !S_ISLNK(info.st_mode))
            return current;
        const QString next = readLink(current);
        if (next.isEmpty())
            return std::nullopt;
        // A relative link counts from the folder of the link: /home/u/.conf pointing to dots/conf
        // gives /home/u/dots/conf.
        current = QDir::cleanPath(QDir::isAbsolutePath(next) ? next : QFileInfo(current).absolutePath() + QLatin1Char('/') + next);
    }
    return std::nullopt;
}

mode_t currentUmask()
{
    // Read, not set and put back: umask() would change it for every thread.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
            if (!line.startsWith("Umask:"))
                continue;
            bool ok = false;
            // Skips the six characters of "Umask:" and reads the rest as octal.
            const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok)
                return mode_t(mask & 0777);
        }
    }
    return 022;
}

AtomicFileWriter::Result write(const QString &path, const QByteArray &contents, mode_t newFileMode, mode_t modeLimit)
{
    const std::optional<QString> target = resolvedTarget(path);
    if (!target)
        return {false, QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(ELOOP)))};
    struct stat info {};
    if (::stat(QFile::encodeName(*target).constData(), &info) == 0) {
        if (!S_ISREG(info.st_mode))
            return {false, QStringLiteral("%1 is not a regular file; it was left as it is").arg(*target)};
        // The limit can only take bits away: 0664 under a limit of 0600 becomes 0600.
        return AtomicFileWriter::write(*target, contents, mode_t(info.st_mode & 07777 & modeLimit), 0700,
                                       AtomicFileWriter::Owner{info.st_uid, info.st_gid});
    }
    if (errno != ENOENT)
        return {false, QStringLiteral("%1: %2").arg(*target, QString::fromLocal8Bit(std::strerror(errno)))};
    // A link into a folder that is not there (a dotfiles repository not
    // cloned yet, or moved) makes no folders where it points.
    const QString folder = QFileInfo(*target).absolutePath();
    if (*target != QDir::cleanPath(QFileInfo(path).absoluteFilePath()) && !QFileInfo(folder).isDir())
        return {false, QStringLiteral("%1 links to %2, whose folder is not there; it was left as it is").arg(path, *target)};
    // With the default 0644, a umask of 077 gives a new file 0600.
    return AtomicFileWriter::write(*target, contents, mode_t(newFileMode & ~currentUmask() & modeLimit & 07777), 0700,
                                   std::nullopt);
}

} // namespace HomeFileWriter
