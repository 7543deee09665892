/*
 * Answers notification calls that arrive over D-Bus and keeps what it was told in two append-only
 * lists, one of notifications and one of closed ids. The open notifications are worked out from
 * both lists each time they are asked for. registerOn must succeed before a client can reach the
 * slots; press sends a signal the other way, to the client.
 */
#include "RecordingNotificationServer.h"

#include <QDBusError>

#include <algorithm>

namespace {
// Makes each connection name unique in the process: Qt looks connections up by name, so two
// servers with one name would share a connection.
int serverCount = 0;
const QString kServiceName = QStringLiteral("org.freedesktop.Notifications");
const QString kObjectPath = QStringLiteral("/org/freedesktop/Notifications");
} // namespace

RecordingNotificationServer::RecordingNotificationServer(QStringList capabilities)
    : m_capabilities(std::move(capabilities)),
      m_connectionName(QStringLiteral("vorlix-test-notifications-%1").arg(++serverCount))
{
}

RecordingNotificationServer::~RecordingNotificationServer()
{
    QDBusConnection bus(m_connectionName);
    if (bus.isConnected()) {
        bus.unregisterService(kServiceName);
        bus.unregisterObject(kObjectPath);
    }
    QDBusConnection::disconnectFromBus(m_connectionName);
}

bool RecordingNotificationServer::registerOn(const QString &address, QString *why)
{
    QDBusConnection bus = QDBusConnection::connectToBus(address, m_connectionName);
    const auto fail = [&](const QString &reason) {
        if (why)
            *why = reason + QStringLiteral(": ") + bus.lastError().message();
        return false;
    };
    if (!bus.isConnected())
        return fail(QStringLiteral("no connection to the bus"));
    // The object goes before the name, so a client waiting for the name to appear finds the object
    // already there.
    if (!bus.registerObject(kObjectPath, this, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals))
        return fail(QStringLiteral("the server's object was refused"));
    if (!bus.registerService(kServiceName))
        return fail(QStringLiteral("the server's name was refused"));
    return true;
}

QList<RecordingNotificationServer::Notification> RecordingNotificationServer::shown() const
{
    QList<Notification> open;
    for (const Notification &n : m_notified) {
        if (m_closed.contains(n.id))
            continue;
        // A replaced notification shows once, as its newest version.
        open.erase(std::remove_if(open.begin(), open.end(), [&](const Notification &o) { return o.id == n.id; }),
                   open.end());
        // A replacement moves to the end: ids 1 and 2, then a new version of 1, give 2, 1.
        open.append(n);
    }
    return open;
}

void RecordingNotificationServer::press(uint id, const QString &key)
{
    Q_EMIT ActionInvoked(id, key);
}

QStringList RecordingNotificationServer::GetCapabilities()
{
    return m_capabilities;
}

uint RecordingNotificationServer::Notify(const QString &appName, uint replacesId, const QString &appIcon,
                                         const QString &summary, const QString &body, const QStringList &actions,
                                         const QVariantMap &hints, int timeout)
{
    Q_UNUSED(appIcon)
    Notification n;
    // A replacement keeps the id it was given and leaves the counter alone: calls with replacesId
    // 0, 0, 1 and 0 return 1, 2, 1 and 3.
    n.id = replacesId != 0 ? replacesId : ++m_lastId;
    n.appName = appName;
    n.replacesId = replacesId;
    n.summary = summary;
    n.body = body;
    n.actions = actions;
    n.hints = hints;
    n.timeout = timeout;
    m_notified.append(n);
    return n.id;
}

void RecordingNotificationServer::CloseNotification(uint id)
{
    m_closed.append(id);
    Q_EMIT NotificationClosed(id, 3);
}

// QtDBus sends the non-const reference parameters as further output values after the returned
// string.
QString RecordingNotificationServer::GetServerInformation(QString &vendor, QString &version, QString &specVersion)
{
    vendor = QStringLiteral("Vorlix tests");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("recording-notification-server");
}
