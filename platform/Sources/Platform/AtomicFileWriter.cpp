/*
 * Replaces a file by filling a hidden temporary file beside it and renaming that over the target
 * once contents, owner, mode and flush have all succeeded. The shorter write() forwards to the
 * longer one without an owner, and that one first lets ensureFolder() create missing parents.
 * Failures come back as a Result with a readable text, and a temporary file that was created is
 * removed before such a return. Calls share no state.
 */
#include "AtomicFileWriter.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The error number is a parameter so that callers can save errno, clean up, and still report the
// original cause.
QString errnoText(const QString &what, const QString &path, int err)
{
    // All three values are filled in by one arg() call, so a path that contains "%1" is not taken
    // for a placeholder.
    return QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(err)));
}

} // namespace

// Works from the nearest existing folder downwards. For "/a/b/c" with only "/a" present, it calls
// itself for "/a/b" and then "/a", and creates "/a/b" and "/a/b/c" on the way back.
AtomicFileWriter::Result AtomicFileWriter::ensureFolder(const QString &path, mode_t mode, bool enforceMode)
{
    const QString clean = QDir::cleanPath(path);
    if (clean.isEmpty())
        return {false, QStringLiteral("Empty folder path")};
    QFileInfo info(clean);
    if (info.isDir()) {
        if (enforceMode && ::chmod(QFile::encodeName(clean).constData(), mode) != 0)
            return {false, errnoText(QStringLiteral("Could not set permissions of"), clean, errno)};
        return {true, {}};
    }
    const QString parent = info.absolutePath();
    // The root is its own parent, which ends the recursion. Parents are handled with enforceMode
    // off, so existing folders above the requested one keep their mode.
    if (parent != clean) {
        Result up = ensureFolder(parent, mode, false);
        if (!up)
            return up;
    }
    const QByteArray native = QFile::encodeName(clean);
    // EEXIST is accepted because another process may have created the folder since isDir() was
    // asked.
    if (::mkdir(native.constData(), mode) != 0 && errno != EEXIST)
        return {false, errnoText(QStringLiteral("Could not create folder"), clean, errno)};
    // mkdir applies the umask; set the exact mode asked for.
    ::chmod(native.constData(), mode);
    return {true, {}};
}

AtomicFileWriter::Result AtomicFileWriter::write(const QString &path, const QByteArray &contents,
                                                 mode_t fileMode, mode_t folderMode)
{
    return write(path, contents, fileMode, folderMode, std::nullopt);
}

AtomicFileWriter::Result AtomicFileWriter::write(const QString &path, const QByteArray &contents, mode_t fileMode,
                                                 mode_t folderMode, const std::optional<Owner> &owner)
{
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    if (Result made = ensureFolder(folder, folderMode); !made)
        return made;

    // The temporary file sits in the target's folder because rename() can't cross file systems.
    // For "/etc/app.conf" the template is "/etc/.app.conf.tmp-XXXXXX"; mkstemp overwrites the X's
    // in this buffer, which then holds the name to rename or remove.
    QByteArray tmpl = QFile::encodeName(folder + QLatin1Char('/') + QLatin1Char('.') + info.fileName()
                                        + QStringLiteral(".tmp-XXXXXX"));
    // mkstemp creates the file 0600, so it is never readable by others mid-write.
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0)
        return {false, errnoText(QStringLiteral("Could not create a temporary file in"), folder, errno)};

    auto fail = [&](const QString &what) {
        // Saved first, since close() and unlink() may change errno.
        const int err = errno;
        ::close(fd);
        ::unlink(tmpl.constData());
        return Result{false, errnoText(what, path, err)};
    };

    const char *data = contents.constData();
    qsizetype left = contents.size();
    // write() may take only part of the data: if 4 of 10 bytes go out, the next round sends the
    // other 6. A call interrupted by a signal is repeated. Empty contents skip the loop and give
    // an empty file.
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(QStringLiteral("Could not write"));
        }
        data += n;
        left -= n;
    }
    if (owner && (owner->uid != ::geteuid() || owner->gid != ::getegid())
        && ::fchown(fd, owner->uid, owner->gid) != 0)
        return fail(QStringLiteral("Could not keep the owner of"));
    // After the owner: a change of owner may clear the set-id bits.
    if (::fchmod(fd, fileMode) != 0)
        return fail(QStringLiteral("Could not set permissions of"));
    // Flushed before the rename, so that after a crash the final name does not point to data that
    // never reached the disk.
    if (::fsync(fd) != 0)
        return fail(QStringLiteral("Could not flush"));
    // The helper above is not used here because it would close the descriptor a second time.
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmpl.constData());
        return {false, errnoText(QStringLiteral("Could not close"), path, err)};
    }
    // The switch happens in one step. A symbolic link at the path is itself replaced, not the file
    // it points to.
    if (::rename(tmpl.constData(), QFile::encodeName(path).constData()) != 0) {
        const int err = errno;
        ::unlink(tmpl.constData());
        return {false, errnoText(QStringLiteral("Could not replace"), path, err)};
    }
    return {true, {}};
}
