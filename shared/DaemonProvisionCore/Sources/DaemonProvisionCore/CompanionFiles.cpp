/*
 * Puts the daemon executable and its companion files in place with POSIX calls. A new file is
 * written and synced under a temporary name by copyFile, given its mode, and then published: by
 * hard link where the name should be free, by rename where a file is being replaced. For a change
 * that may have to be undone, the caller takes a snapshot first and restores from it if needed.
 * Discarding the snapshot comes last, because restoring copies out of its folder.
 */
#include "CompanionFiles.h"

#include "FileOperationError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DaemonProvision {

namespace {

QByteArray native(const QString &path) { return QFile::encodeName(path); }

// The error number is a parameter because cleanup calls made before the throw may overwrite errno.
// Being noreturn, it can also end functions that return a value.
[[noreturn]] void fail(const QString &operation, const QString &path, int error)
{
    throw FileOperationError(operation + QStringLiteral(" ") + path + QStringLiteral(": ")
                             + QString::fromLocal8Bit(std::strerror(error)));
}

// The process id and a fresh UUID keep two processes, or two calls in one process, from picking
// the same temporary name.
QString uniqueSuffix()
{
    return QString::number(::getpid()) + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Removes a temporary file on every way out of a scope.
struct TemporaryFile {
    QString path;
    // After a link the installed name still refers to the same file, so only the extra name goes.
    // After a rename the temporary name no longer exists and the failed unlink is ignored.
    ~TemporaryFile() { ::unlink(native(path).constData()); }
};

// Compares sizes first and then contents in 64 KiB pieces. A file that cannot be opened counts as
// different, which makes the sync go on to install.
bool regularFileEquals(const QString &a, const QString &b)
{
    QFile fa(a);
    QFile fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return false;
    if (fa.size() != fb.size())
        return false;
    constexpr qint64 chunk = 1 << 16;
    while (!fa.atEnd()) {
        if (fa.read(chunk) != fb.read(chunk))
            return false;
    }
    return fb.atEnd();
}

} // namespace

QStringList companionNames() { return QStringList{QStringLiteral("tmux-bundled")} + daemonSidecarNames; }

// Looks at the name itself, so a symbolic link whose target is missing still counts as existing.
bool existsNoFollow(const QString &path)
{
    struct stat st {};
    return ::lstat(native(path).constData(), &st) == 0;
}

bool isSymbolicLink(const QString &path)
{
    // The link text is not needed, only whether the call succeeds: readlink cuts a long target to
    // the buffer and fails on anything that is not a link.
    char buffer[8];
    return ::readlink(native(path).constData(), buffer, sizeof(buffer)) >= 0;
}

bool sameContents(const QString &a, const QString &b) { return regularFileEquals(a, b); }

void copyFile(const QString &from, const QString &to)
{
    const int in = ::open(native(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        fail(QStringLiteral("cannot read"), from, errno);
    // O_EXCL makes an existing name an error instead of overwriting it. Mode 0600 keeps the
    // unfinished copy private and not executable until setMode runs.
    const int out = ::open(native(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        fail(QStringLiteral("cannot create"), to, error);
    }
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof(buffer));
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            ::close(in);
            ::close(out);
            ::unlink(native(to).constData());
            fail(QStringLiteral("cannot read"), from, error);
        }
        ssize_t done = 0;
        // One write may take fewer bytes than offered: if 40000 of 65536 are taken, the next round
        // starts at offset 40000 with 25536 left.
        while (done < n) {
            const ssize_t w = ::write(out, buffer + done, size_t(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                const int error = errno;
                ::close(in);
                ::close(out);
                ::unlink(native(to).constData());
                fail(QStringLiteral("cannot write"), to, error);
            }
            done += w;
        }
    }
    ::close(in);
    // Syncing before the caller links or renames the file means the final name does not appear
    // ahead of its data. Delayed write errors also show up here, and the copy is then removed.
    if (::fsync(out) != 0 || ::close(out) != 0) {
        const int error = errno;
        ::unlink(native(to).constData());
        fail(QStringLiteral("cannot write"), to, error);
    }
}

void setMode(const QString &path, mode_t mode)
{
    if (::chmod(native(path).constData(), mode) != 0)
        fail(QStringLiteral("cannot set the permissions of"), path, errno);
}

void removeFile(const QString &path)
{
    if (::unlink(native(path).constData()) != 0 && errno != ENOENT)
        fail(QStringLiteral("cannot remove"), path, errno);
}

void renameOver(const QString &from, const QString &to)
{
    if (::rename(native(from).constData(), native(to).constData()) != 0)
        fail(QStringLiteral("cannot move into place"), to, errno);
}

FreshInstallOutcome installFreshBinary(const QString &embeddedPath, const QString &installedPath)
{
    // The temporary file sits in the target's own folder because a hard link cannot cross file
    // systems.
    TemporaryFile temporary{QFileInfo(installedPath).path() + QStringLiteral("/vorlix.install-") + uniqueSuffix()};
    copyFile(embeddedPath, temporary.path);
    setMode(temporary.path, executableMode);
    // A hard link never replaces an existing name: the loser of a race keeps the winner's file.
    if (::link(native(temporary.path).constData(), native(installedPath).constData()) == 0)
        return FreshInstallOutcome::installed;
    // errno is kept before the check, whose lstat may change it. If something now holds the name,
    // another writer won; otherwise the link failed for a real reason.
    const int error = errno;
    if (existsNoFollow(installedPath))
        return FreshInstallOutcome::keptExisting;
    fail(QStringLiteral("cannot install"), installedPath, error);
}

// Serves the sidecars as well as tmux. It returns false both when the app has no copy to offer and
// when the installed contents already match; the mode is not compared.
bool syncBundledTmux(const QString &embeddedPath, const QString &installedPath, mode_t mode)
{
    if (!existsNoFollow(embeddedPath))
        return false;
    if (existsNoFollow(installedPath) && regularFileEquals(installedPath, embeddedPath))
        return false;
    const QString parent = QFileInfo(installedPath).path();
    if (!QDir().mkpath(parent))
        fail(QStringLiteral("cannot create"), parent, errno ? errno : EIO);
    ::unlink(native(installedPath + QStringLiteral(".install-tmp")).constData());
    TemporaryFile temporary{installedPath + QStringLiteral(".install-") + uniqueSuffix()};
    copyFile(embeddedPath, temporary.path);
    setMode(temporary.path, mode);
    // The name was free, so a link is used: a file created by another process in the meantime is
    // not overwritten. If that file has the right contents, the result is simply no change.
    if (!existsNoFollow(installedPath)) {
        if (::link(native(temporary.path).constData(), native(installedPath).constData()) == 0)
            return true;
        const int error = errno;
        if (regularFileEquals(installedPath, embeddedPath))
            return false;
        fail(QStringLiteral("cannot install"), installedPath, error);
    }
    // The link itself is removed and a real file takes its name; the file it pointed to is left
    // alone.
    if (isSymbolicLink(installedPath)) {
        removeFile(installedPath);
        if (::link(native(temporary.path).constData(), native(installedPath).constData()) != 0)
            fail(QStringLiteral("cannot install"), installedPath, errno);
        return true;
    }
    // Rename swaps the file in one step, so anyone opening the path gets the whole old or the
    // whole new file, and a process running the old one keeps it.
    renameOver(temporary.path, installedPath);
    return true;
}

bool syncBundledDaemonSidecars(const std::optional<QString> &embeddedResourceDir, const QString &installedBinDir)
{
    if (!embeddedResourceDir)
        return false;
    bool changed = false;
    // A failure throws out of the loop, and sidecars synced before it stay updated.
    for (const QString &name : daemonSidecarNames) {
        if (syncBundledTmux(*embeddedResourceDir + QLatin1Char('/') + name, installedBinDir + QLatin1Char('/') + name))
            changed = true;
    }
    return changed;
}

CompanionSnapshot snapshotDaemonCompanions(const QString &installedBinDir)
{
    CompanionSnapshot snapshot;
    snapshot.directory = installedBinDir + QStringLiteral("/.vorlix-companions-")
        + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (::mkdir(native(snapshot.directory).constData(), 0700) != 0)
        fail(QStringLiteral("cannot create"), snapshot.directory, errno);
    for (const QString &name : companionNames()) {
        const QString source = installedBinDir + QLatin1Char('/') + name;
        // A companion that is absent now is left out of existingNames, which later tells the
        // restore to delete it.
        if (!existsNoFollow(source))
            continue;
        try {
            copyFile(source, snapshot.directory + QLatin1Char('/') + name);
            setMode(snapshot.directory + QLatin1Char('/') + name, executableMode);
        } catch (...) {
            // The caller receives no snapshot when this throws, so the half-filled folder has to
            // be removed here.
            QDir(snapshot.directory).removeRecursively();
            throw;
        }
        snapshot.existingNames.insert(name);
    }
    return snapshot;
}

void restoreDaemonCompanions(const CompanionSnapshot &snapshot, const QString &installedBinDir)
{
    // Each target is removed first because copyFile refuses an existing name. Companions that were
    // not there at snapshot time stay removed.
    for (const QString &name : companionNames()) {
        const QString target = installedBinDir + QLatin1Char('/') + name;
        if (existsNoFollow(target))
            removeFile(target);
        if (snapshot.existingNames.contains(name)) {
            copyFile(snapshot.directory + QLatin1Char('/') + name, target);
            setMode(target, executableMode);
        }
    }
}

void discardDaemonCompanionSnapshot(const CompanionSnapshot &snapshot)
{
    // A default-constructed snapshot has an empty path, which QDir takes as the current directory;
    // without this check that directory would be deleted.
    if (!snapshot.directory.isEmpty())
        QDir(snapshot.directory).removeRecursively();
}

} // namespace DaemonProvision
