/*
 * Answers whether the session is locked by asking logind on the system bus first and the screen
 * saver on the session bus only if logind gives no usable answer. Both questions are coroutines
 * that suspend while they wait, so the calling thread is not blocked. An empty optional means
 * unknown and is kept apart from false.
 */
#include "DBusSessionLock.h"

#include <QCoro/QCoroDBusPendingReply>

#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QDBusVariant>

DBusSessionLock::DBusSessionLock(QDBusConnection systemBus, QDBusConnection sessionBus)
    : m_system(std::move(systemBus)), m_session(std::move(sessionBus))
{
}

QCoro::Task<std::optional<bool>> DBusSessionLock::isLocked()
{
    auto asking = logindLockedHint();
    const std::optional<bool> hint = co_await std::move(asking);
    // Tests whether there is an answer, not what it says: a hint of false is returned as it is and
    // the screen saver is not asked.
    if (hint)
        co_return hint;
    auto saver = screenSaverActive();
    co_return co_await std::move(saver);
}

QCoro::Task<std::optional<bool>> DBusSessionLock::logindLockedHint()
{
    if (!m_system.isConnected())
        co_return std::nullopt;
    // "auto": the session of the asking process, else the user's display session.
    QDBusMessage get = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1/session/auto"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.freedesktop.login1.Session") << QStringLiteral("LockedHint");
    QDBusPendingReply<QDBusVariant> reply = m_system.asyncCall(get, replyTimeoutMs);
    co_await reply;
    if (reply.isError())
        co_return std::nullopt;
    const QVariant value = reply.value().variant();
    // The type is checked because toBool() would also convert other types, turning a number such
    // as 1 into true.
    if (value.typeId() != QMetaType::Bool)
        co_return std::nullopt;
    co_return value.toBool();
}

QCoro::Task<std::optional<bool>> DBusSessionLock::screenSaverActive()
{
    if (!m_session.isConnected())
        co_return std::nullopt;
    QDBusMessage active = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
        QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("GetActive"));
    QDBusPendingReply<bool> reply = m_session.asyncCall(active, replyTimeoutMs);
    co_await reply;
    // An error covers a missing service, a timeout and a reply that does not hold a boolean, so
    // value() is read only when a real answer came.
    if (reply.isError())
        co_return std::nullopt;
    co_return reply.value();
}
