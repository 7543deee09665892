#include "HostnamedMachineName.h"

#include <QCoro/QCoroSignal>

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include <memory>

namespace {
constexpr int kReplyTimeoutMs = 2000;
}

HostnamedMachineName::HostnamedMachineName(QDBusConnection bus)
    : m_bus(std::move(bus))
{
}

QCoro::Task<std::optional<QString>> HostnamedMachineName::prettyName()
{
    if (!m_bus.isConnected())
        co_return std::nullopt;
    QDBusMessage get = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.hostname1"), QStringLiteral("/org/freedesktop/hostname1"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.freedesktop.hostname1") << QStringLiteral("PrettyHostname");
    // The call ends by itself after the time-out, so this wait is bounded.
    auto watcher = std::make_unique<QDBusPendingCallWatcher>(m_bus.asyncCall(get, kReplyTimeoutMs));
    if (!watcher->isFinished())
        co_await qCoro(watcher.get(), &QDBusPendingCallWatcher::finished);
    const QDBusPendingReply<QDBusVariant> reply = *watcher;
    if (reply.isError())
        co_return std::nullopt;
    const QString name = reply.value().variant().toString().trimmed();
    if (name.isEmpty())
        co_return std::nullopt;
    co_return name;
}
