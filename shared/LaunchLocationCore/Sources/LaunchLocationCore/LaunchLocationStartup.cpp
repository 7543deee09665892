/*
 * Decides at start-up whether the user gets a move offer and whether the installed copy should run
 * instead. Both functions leave at the first condition that fails; LaunchLocationCore supplies the
 * path and build rules, and the caller supplies the actions and the signature check.
 */
#include "LaunchLocationStartup.h"

#include "LaunchLocationCore.h"

#include <DaemonProvisionCore/ReleaseBuildRecord.h>

namespace LaunchLocationStartup {

// The parameters are taken by value because the coroutine frame must still own them, above all the
// two actions, after it has suspended.
QCoro::Task<> offerAfterDaemonReadyIfNeeded(QString bundlePath, QString homeDirectory,
                                            std::optional<QString> originalBundlePath,
                                            std::optional<QString> buildChannel, Action provision, Action offer)
{
    if (LaunchLocationCore::classify(bundlePath, homeDirectory, originalBundlePath) == LaunchLocation::installed)
        co_return;
    // An empty channel compares unequal to "release", so it skips provisioning but still reaches
    // the offer.
    if (buildChannel == QStringLiteral("release"))
        co_await provision();
    co_await offer();
}

std::optional<QString> canonicalHandoff(const QString &bundlePath, const QString &canonicalPath,
                                        const std::optional<QString> &buildChannel,
                                        std::optional<int64_t> runningBuild,
                                        const DaemonProvision::SignatureVerifier &verify)
{
    if (buildChannel != QStringLiteral("release") || bundlePath == canonicalPath)
        return std::nullopt;
    const std::optional<int64_t> canonicalBuild = ReleaseBuildRecord::read(canonicalPath);
    if (!LaunchLocationCore::shouldRedirectToCanonicalInstall(bundlePath, canonicalPath, runningBuild, canonicalBuild))
        return std::nullopt;
    // The record is believed only with the signature that covers it.
    if (!DaemonProvision::hasTrustedReleaseSignature(canonicalPath, verify))
        return std::nullopt;
    return canonicalPath;
}

} // namespace LaunchLocationStartup
