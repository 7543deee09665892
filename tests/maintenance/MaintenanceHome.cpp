/*
 * Resolves names under the update marker folder and puts the tool and test files there, replacing
 * earlier ones.
 */
#include "MaintenanceHome.h"

#include <UpdateCheckerCore/UpdateMarkerFolder.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace MaintenanceHome {

QString path()
{
    return UpdateMarkerFolder::path();
}

QString file(const QString &name)
{
    return path() + QLatin1Char('/') + name;
}

bool installTool()
{
    const QString target = UpdateMarkerFolder::toolPath();
    // QFile::copy never overwrites, so a tool from an earlier call has to go first.
    QFile::remove(target);
    return QDir().mkpath(QFileInfo(target).absolutePath())
        && QFile::copy(qEnvironmentVariable("VORLIX_DAEMON_BIN"), target)
        && QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

bool write(const QString &name, const QByteArray &bytes)
{
    QFile out(file(name));
    // Opening creates no folders, hence mkpath first; a short or failed write (-1) misses the
    // size, while empty bytes pass.
    return QDir().mkpath(QFileInfo(out).absolutePath()) && out.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && out.write(bytes) == bytes.size();
}

} // namespace MaintenanceHome
