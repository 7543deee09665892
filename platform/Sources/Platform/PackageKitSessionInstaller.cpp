/*
 * Asks the PackageKit service on the session bus to install packages by name. available() looks
 * for a running service first, then for one the bus could start; install() sends one asynchronous
 * call, suspends until the reply or the time limit, and turns the reply into an Outcome. Neither
 * keeps state between calls.
 */
#include "PackageKitSessionInstaller.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusReply>

#include <QCoroDBusPendingCall>

namespace {

const QString packageKitService = QStringLiteral("org.freedesktop.PackageKit");

} // namespace

bool PackageKitSessionInstaller::available()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    // A running service settles the question without a second round trip to the bus.
    if (bus.interface()->isServiceRegistered(packageKitService).value())
        return true;
    const QDBusReply<QStringList> activatable = bus.interface()->call(QStringLiteral("ListActivatableNames"));
    return activatable.isValid() && activatable.value().contains(packageKitService);
}

QCoro::Task<PackageInstaller::Outcome> PackageKitSessionInstaller::install(QStringList packageNames)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusMessage call = QDBusMessage::createMethodCall(packageKitService, QStringLiteral("/org/freedesktop/PackageKit"),
                                                       QStringLiteral("org.freedesktop.PackageKit.Modify"),
                                                       QStringLiteral("InstallPackageNames"));
    // No parent window to name; the installer shows its confirmation and
    // progress, and hides its own "finished" notice.
    call << uint(0) << packageNames << QStringLiteral("hide-finished");
    // Qt D-Bus takes its timeout as an int of milliseconds: 15 minutes become 900000, well within
    // range.
    const int timeout = int(std::chrono::duration_cast<std::chrono::milliseconds>(installTimeLimit).count());
    QDBusPendingCall pending = bus.asyncCall(call, timeout);
    co_await pending;
    const QDBusMessage reply = pending.reply();
    if (reply.type() == QDBusMessage::ReplyMessage)
        co_return Outcome{true, {}};
    // An error's name stands in when it carries no message.
    co_return Outcome{false, reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage()};
}
