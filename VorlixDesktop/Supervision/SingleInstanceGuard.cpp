/*
 * Gives a development copy a home folder outside the real one: hashing the bundle path keeps the
 * derived home the same from run to run.
 */
#include "SingleInstanceGuard.h"

#include <DaemonProvisionCore/DevHomeMigration.h>
#include <DesktopIsolationCore/VorlixIdentity.h>

#include <QCryptographicHash>

namespace SingleInstanceGuard {

QString defaultDevHome(const QString &bundlePath, const QString &homeDirectory)
{
    const QByteArray digest = QCryptographicHash::hash(bundlePath.toUtf8(), QCryptographicHash::Sha256);
    return DevHomeMigration::devHomeRoot(homeDirectory) + QLatin1Char('/')
        + QString::fromLatin1(digest.left(12).toHex());
}

QString isolatedHome(const std::optional<QString> &explicitHome, const QString &realHome,
                     const QString &defaultHome)
{
    if (!explicitHome || explicitHome->isEmpty())
        return defaultHome;
    const QString candidate = VorlixIdentity::standardizedPath(*explicitHome);
    const QString real = VorlixIdentity::standardizedPath(realHome);
    // The added slash keeps siblings apart: with the real home /h/app, /h/app/dev falls back to
    // the default, while /h/app-dev is kept.
    if (candidate == real || candidate.startsWith(real + QLatin1Char('/')))
        return defaultHome;
    return candidate;
}

} // namespace SingleInstanceGuard
