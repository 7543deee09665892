/*
 * Looks for the shipped daemon in a fixed order of places and takes the first that is a regular
 * file. The resource folder and the trust check both start from that result, and nothing is
 * cached, so a changed setting takes effect on the next call.
 */
#include "EmbeddedDaemon.h"

#include <DaemonProvisionCore/DaemonTrust.h>
#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/UserDefaults.h>

#include <QCoreApplication>
#include <QFileInfo>

namespace EmbeddedDaemon {

std::optional<QString> path()
{
    QStringList candidates;
    const QString configured = DesktopIsolation::defaults().value(QLatin1String(settingKey)).toString();
    if (!configured.isEmpty())
        candidates.append(configured);
    const QString fromEnvironment = qEnvironmentVariable(environmentKey);
    if (!fromEnvironment.isEmpty())
        candidates.append(fromEnvironment);
    // applicationDirPath needs an application object, so this place is left out before one exists.
    if (QCoreApplication::instance())
        candidates.append(QCoreApplication::applicationDirPath() + QStringLiteral("/vorlix"));
    candidates.append(QStringLiteral(VORLIX_BUILD_TREE_DAEMON));
    for (const QString &candidate : candidates) {
        // The candidate must be the daemon file itself: a missing path or a folder is passed over
        // and the next place is tried.
        if (QFileInfo(candidate).isFile())
            return QFileInfo(candidate).absoluteFilePath();
    }
    return std::nullopt;
}

std::optional<QString> resourceDir()
{
    const auto daemon = path();
    if (!daemon)
        return std::nullopt;
    return QFileInfo(*daemon).absolutePath();
}

bool isTrusted(const QString &daemon)
{
    return DaemonProvision::isTrustedDaemon(daemon, path());
}

} // namespace EmbeddedDaemon
