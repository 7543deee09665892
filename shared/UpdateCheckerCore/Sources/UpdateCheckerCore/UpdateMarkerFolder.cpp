/*
 * Builds marker and tool paths on one home folder: the resolved home unless empty, else the
 * explicit variable's, else ".vorlix" under the user's home.
 */
#include "UpdateMarkerFolder.h"

#include <DesktopIsolationCore/VorlixIdentity.h>

namespace UpdateMarkerFolder {

QString path()
{
    const QString home = VorlixIdentity::resolveHome();
    if (!home.isEmpty())
        return home;
    return VorlixIdentity::explicitEnvHome().value_or(VorlixIdentity::userHome() + QStringLiteral("/.vorlix"));
}

QString file(const QString &name)
{
    return path() + QLatin1Char('/') + name;
}

QString toolPath()
{
    return file(QStringLiteral("bin/vorlix"));
}

} // namespace UpdateMarkerFolder
