#pragma once

#include "LaunchLocation.h"

#include <QString>

#include <functional>
#include <optional>

// The rules about where the app runs from. The app is an AppImage: while it
// runs, its files are mounted under a private "/.mount_" folder and the path
// of the AppImage file itself is the original path (APPIMAGE). All tests are
// plain, case-sensitive string comparisons without path normalisation.
namespace LaunchLocationCore {

// The one name of the installed copy, which the move offer, the update and
// the relaunch agree on: "<home>/Applications/VorlixDesktop.AppImage"; and
// the older name a relaunch still accepts.
QString canonicalInstallPath(const QString &homeDirectory);
QString legacyInstallPath(const QString &homeDirectory);

// `originalBundlePath`: the AppImage file behind a runtime mount, when known.
LaunchLocation classify(const QString &bundlePath, const QString &homeDirectory,
                        const std::optional<QString> &originalBundlePath);
// The mount point of a volume the path lies on ("/media/<user>/<volume>",
// "/run/media/<user>/<volume>", "/mnt/<volume>"), or none.
std::optional<QString> dmgMountPoint(const QString &bundlePath);
// A copy running from elsewhere hands over to the installed copy only when
// both builds are known and the installed one is newer.
bool shouldRedirectToCanonicalInstall(const QString &bundlePath, const QString &canonicalPath,
                                      std::optional<int64_t> runningBuild, std::optional<int64_t> canonicalBuild);
// The installed copy a relaunch starts: the canonical one, else the legacy
// one, else none. `fileExists` is asked at most twice, in that order.
std::optional<QString> updateRelaunchTarget(const QString &canonicalPath, const QString &legacyPath,
                                            const std::function<bool(const QString &)> &fileExists);

} // namespace LaunchLocationCore
