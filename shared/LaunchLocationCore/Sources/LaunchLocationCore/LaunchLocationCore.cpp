/*
 * Decides from path text alone where the app was started from and which installed file should run.
 * No function here reads the disk: updateRelaunchTarget asks the caller's fileExists, and the
 * build numbers come in as arguments. classify relies on dmgMountPoint to recognise a mounted
 * volume.
 */
#include "LaunchLocationCore.h"

#include <QStringList>

namespace LaunchLocationCore {

namespace {

// The folders removable media and other volumes are mounted under, with the
// number of path pieces that name one volume's mount point.
struct MountRoot {
    QStringList pieces;
    int depth;
};

const QList<MountRoot> &mountRoots()
{
    // The depth counts the fixed pieces too: "/run/media/ann/USB/app" has the mount point
    // "/run/media/ann/USB", which is four pieces.
    static const QList<MountRoot> roots{
        {{QStringLiteral("run"), QStringLiteral("media")}, 4},
        {{QStringLiteral("media")}, 3},
        {{QStringLiteral("mnt")}, 2},
    };
    return roots;
}

} // namespace

LaunchLocation classify(const QString &bundlePath, const QString &homeDirectory,
                        const std::optional<QString> &originalBundlePath)
{
    QString tested = bundlePath;
    // A running AppImage is mounted under a temporary ".mount_" folder, which says nothing about
    // where its file lies. The original path is tested instead, and without one the app counts as
    // installed.
    if (bundlePath.contains(QLatin1String("/.mount_"))) {
        if (!originalBundlePath)
            return LaunchLocation::installed;
        tested = *originalBundlePath;
    }
    if (dmgMountPoint(tested))
        return LaunchLocation::onDMG;
    // The closing slash keeps a sibling such as "Downloads-old" from matching.
    if (tested.startsWith(homeDirectory + QStringLiteral("/Downloads/")))
        return LaunchLocation::inDownloads;
    return LaunchLocation::installed;
}

std::optional<QString> dmgMountPoint(const QString &bundlePath)
{
    if (!bundlePath.startsWith(QLatin1Char('/')))
        return std::nullopt;
    const QStringList pieces = bundlePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const MountRoot &root : mountRoots()) {
        // Whole pieces are compared, so "/mntdata/app" does not match "mnt".
        if (pieces.size() < root.depth || pieces.mid(0, root.pieces.size()) != root.pieces)
            continue;
        return QLatin1Char('/') + pieces.mid(0, root.depth).join(QLatin1Char('/'));
    }
    return std::nullopt;
}

bool shouldRedirectToCanonicalInstall(const QString &bundlePath, const QString &canonicalPath,
                                      std::optional<int64_t> runningBuild, std::optional<int64_t> canonicalBuild)
{
    if (bundlePath == canonicalPath)
        return false;
    // Only a strictly older running build redirects. Equal builds or an unknown number on either
    // side keep the running copy.
    return runningBuild && canonicalBuild && *runningBuild < *canonicalBuild;
}

QString canonicalInstallPath(const QString &homeDirectory)
{
    return homeDirectory + QStringLiteral("/Applications/VorlixDesktop.AppImage");
}

QString legacyInstallPath(const QString &homeDirectory)
{
    return homeDirectory + QStringLiteral("/Applications/VorlixStatus.AppImage");
}

std::optional<QString> updateRelaunchTarget(const QString &canonicalPath, const QString &legacyPath,
                                            const std::function<bool(const QString &)> &fileExists)
{
    // The canonical file wins when both exist.
    if (fileExists(canonicalPath))
        return canonicalPath;
    if (fileExists(legacyPath))
        return legacyPath;
    return std::nullopt;
}

} // namespace LaunchLocationCore
