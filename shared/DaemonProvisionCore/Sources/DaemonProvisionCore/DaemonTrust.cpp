/*
 * Accepts a daemon executable on one of three grounds, tried in order: ownership and permissions
 * along its whole path, the same SHA-256 as a shipped file that passes that path check, or a valid
 * release signature. The signature comes last.
 */
#include "DaemonTrust.h"

#include "DaemonProvision.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace DaemonProvision {

namespace {

bool ownedBySystem(const struct stat &info, uid_t systemOwner)
{
    return info.st_uid == 0 || info.st_uid == systemOwner;
}

} // namespace

bool isSystemInstalled(const QString &path, uid_t systemOwner)
{
    // The real file, every link resolved: what runs is what is checked.
    QString current = QFileInfo(path).canonicalFilePath();
    if (current.isEmpty())
        return false;
    struct stat info {};
    if (::lstat(QFile::encodeName(current).constData(), &info) != 0 || !S_ISREG(info.st_mode)
        || !ownedBySystem(info, systemOwner) || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return false;
    // Climbs to the root: for /usr/bin/x it checks /usr/bin, /usr and /. One folder failing is
    // enough to refuse, since its owner could swap what lies below.
    while (current != QLatin1String("/")) {
        current = QFileInfo(current).path();
        if (::lstat(QFile::encodeName(current).constData(), &info) != 0 || !S_ISDIR(info.st_mode)
            || !ownedBySystem(info, systemOwner))
            return false;
        if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (info.st_mode & S_ISVTX) == 0)
            return false;
    }
    return true;
}

bool isTrustedDaemon(const QString &path, const std::optional<QString> &shipped, uid_t systemOwner)
{
    if (isSystemInstalled(path, systemOwner))
        return true;
    if (shipped && isSystemInstalled(*shipped, systemOwner)) {
        // An unreadable file gives no digest, and the test for one keeps two missing digests from
        // comparing equal.
        const std::optional<QString> digest = sha256Hex(path);
        if (digest && digest == sha256Hex(*shipped))
            return true;
    }
    return hasTrustedReleaseSignature(path);
}

} // namespace DaemonProvision
