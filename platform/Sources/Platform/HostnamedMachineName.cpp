/*
 * Asks the system's host name service for one property per call over D-Bus, both public methods
 * going through property(). A missing bus, an error and a blank value all end as nullopt, so
 * callers have a single case to handle.
 */
#include "HostnamedMachineName.h"

#include <QCoro/QCoroDBusPendingReply>

#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace {
constexpr int kReplyTimeoutMs = 2000;
}

HostnamedMachineName::HostnamedMachineName(QDBusConnection bus)
    : m_bus(std::move(bus))
{
}

QCoro::Task<std::optional<QString>> HostnamedMachineName::prettyName()
{
    return property(QStringLiteral("PrettyHostname"));
}

QCoro::Task<std::optional<QString>> HostnamedMachineName::hostName()
{
    return property(QStringLiteral("Hostname"));
}

// The name is taken by value so that the coroutine owns it across the wait.
QCoro::Task<std::optional<QString>> HostnamedMachineName::property(QString name)
{
    if (!m_bus.isConnected())
        co_return std::nullopt;
    QDBusMessage get = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.hostname1"), QStringLiteral("/org/freedesktop/hostname1"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.freedesktop.hostname1") << name;
    // The call ends by itself after the time-out, so this wait is bounded.
    QDBusPendingReply<QDBusVariant> reply = m_bus.asyncCall(get, kReplyTimeoutMs);
    co_await reply;
    if (reply.isError())
        co_return std::nullopt;
    // Get wraps its result in a variant, so value() yields the wrapper and variant() the string
    // inside; a name of spaces alone trims to empty.
    const QString value = reply.value().variant().toString().trimmed();
    if (value.isEmpty())
        co_return std::nullopt;
    co_return value;
}
