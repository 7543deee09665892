/*
 * Answers PackageKit's install call on the given D-Bus connection without installing anything.
 * After start() has claimed the object path and the service name, each call is recorded and
 * announced by a signal. Programs already on the search path are then linked into the bin folder,
 * while a refused or unknown one gets an error reply.
 */
#include "PackageKitPeer.h"

#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

const QString serviceName = QStringLiteral("org.freedesktop.PackageKit");
const QString objectPath = QStringLiteral("/org/freedesktop/PackageKit");

} // namespace

PackageKitPeer::PackageKitPeer(QDBusConnection connection, QString binFolder, QObject *parent)
    : QObject(parent), m_connection(std::move(connection)), m_binFolder(std::move(binFolder))
{
}

PackageKitPeer::~PackageKitPeer()
{
    if (m_registered) {
        m_connection.unregisterObject(objectPath);
        m_connection.unregisterService(serviceName);
    }
}

bool PackageKitPeer::start(QString *why)
{
    if (!m_connection.isConnected()) {
        if (why)
            *why = QStringLiteral("not connected to a bus");
        return false;
    }
    // The object is registered before the name, so a caller that sees the name finds the object
    // behind it.
    if (!m_connection.registerObject(objectPath, this, QDBusConnection::ExportAllSlots)
        || !m_connection.registerService(serviceName)) {
        if (why)
            *why = m_connection.lastError().message();
        return false;
    }
    m_registered = true;
    return true;
}

void PackageKitPeer::InstallPackageNames(uint xid, const QStringList &packages, const QString &interaction)
{
    m_calls.append({xid, packages, interaction});
    Q_EMIT installRequested(packages);
    for (const QString &package : packages) {
        const QString program = QStandardPaths::findExecutable(package);
        // The first package that is refused or not found ends the call with the error; links made
        // for the packages before it stay.
        if (m_refused.contains(package) || program.isEmpty()) {
            sendErrorReply(QStringLiteral("org.freedesktop.PackageKit.Modify.Cancelled"),
                           QStringLiteral("Installation of %1 was not completed").arg(package));
            return;
        }
        QDir().mkpath(m_binFolder);
        const QString link = m_binFolder + QLatin1Char('/') + package;
        // QFile::link() does not replace an existing file, so the name is freed first.
        QFile::remove(link);
        QFile::link(program, link);
    }
}
