/*
 * Undoes a binary swap by renaming the backup over the installed file and then bringing the
 * signature into line with it. The binary goes first, and its rename alone decides the result; a
 * caller that needs the exact former pair has to compare the files afterwards.
 */
#include "PreviousDaemonRestore.h"

#include "ProvisionLogging.h"

#include <DaemonProvisionCore/CompanionFiles.h>
#include <DaemonProvisionCore/ReleaseSignature.h>

#include <QFile>

#include <cstdio>
#include <unistd.h>

namespace PreviousDaemonRestore {

// rename replaces an existing target in one step, but it fails across file systems, so the backup
// has to lie on the same one as the target.
bool renameFile(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool restore(const std::optional<QString> &backup, const QString &installed, const std::optional<QString> &staged,
             const Rename &rename)
{
    const auto removeStaged = [&staged] {
        if (staged)
            ::unlink(QFile::encodeName(*staged).constData());
    };
    // Returns before the clean-up, so in this case a staged script stays where it is.
    if (!backup || !DaemonProvision::existsNoFollow(*backup))
        return false;
    if (!rename(*backup, installed)) {
        removeStaged();
        qCCritical(lcDaemonProvision,
                   "provisionDaemonIfNeeded: could not move the previous daemon binary back from %s; the installed "
                   "binary at %s and the backup were both left in place",
                   qPrintable(*backup), qPrintable(installed));
        return false;
    }
    const QString backupSignature = DaemonProvision::signaturePath(*backup);
    const QString installedSignature = DaemonProvision::signaturePath(installed);
    if (DaemonProvision::existsNoFollow(backupSignature)) {
        // A signature that cannot be moved is logged, but the result stays true because the binary
        // itself is back. When the backup has no signature, the one beside the installed path
        // belongs to the rejected candidate and is deleted.
        if (!rename(backupSignature, installedSignature))
            qCCritical(lcDaemonProvision, "provisionDaemonIfNeeded: could not move the previous daemon signature back "
                                          "from %s", qPrintable(backupSignature));
    } else {
        ::unlink(QFile::encodeName(installedSignature).constData());
    }
    removeStaged();
    return true;
}

} // namespace PreviousDaemonRestore
