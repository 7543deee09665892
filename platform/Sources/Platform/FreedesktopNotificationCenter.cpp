/*
 * Sends notifications over D-Bus and keeps the app's identifiers paired with the numbers the
 * server gives out. post() stamps a request with a new generation and starts a coroutine, which
 * asks for the capabilities, sends Notify and files the returned number in two hashes that mirror
 * each other; remove() and the server's signals look it up there. Other calls can run during each
 * co_await, so the coroutine then checks through a QPointer that the object still exists and
 * compares its generation with m_posting to learn whether it was overtaken.
 */
#include "FreedesktopNotificationCenter.h"

#include <QCoro/QCoroDBusPendingReply>

#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QPointer>

namespace {

const QString kInterface = QString::fromLatin1(FreedesktopNotificationCenter::service);

QDBusMessage call(const QString &method)
{
    return QDBusMessage::createMethodCall(kInterface, QString::fromLatin1(FreedesktopNotificationCenter::objectPath),
                                          kInterface, method);
}

} // namespace

FreedesktopNotificationCenter::FreedesktopNotificationCenter(QDBusConnection bus, QObject *parent)
    : NotificationCenter(parent), m_bus(std::move(bus))
{
    if (!m_bus.isConnected())
        return;
    const QString path = QString::fromLatin1(objectPath);
    // The slots are found by their written signature, so a change to a slot's parameters must be
    // made in this text too; the compiler does not check it.
    m_bus.connect(kInterface, path, kInterface, QStringLiteral("ActionInvoked"), this,
                  SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(kInterface, path, kInterface, QStringLiteral("NotificationClosed"), this,
                  SLOT(onClosed(uint, uint)));
}

QString FreedesktopNotificationCenter::bodyText(const SystemNotification &notification, bool serverReadsMarkup)
{
    // Notify has no field for a subtitle, so it becomes the first line of the body. A server that
    // reads no markup gets the text unescaped, since it would show the entities as typed.
    QString text = notification.subtitle.isEmpty() ? notification.body
                                                   : notification.subtitle + QLatin1Char('\n') + notification.body;
    return serverReadsMarkup ? text.toHtmlEscaped() : text;
}

QStringList FreedesktopNotificationCenter::actionList(const SystemNotification &notification, bool serverHasActions)
{
    QStringList list;
    if (!serverHasActions)
        return list;
    // Notify takes one flat list, identifier then title for each button; the identifier is what
    // ActionInvoked later brings back.
    for (const SystemNotification::Action &action : notification.actions)
        list << action.identifier << action.title;
    return list;
}

QVariantMap FreedesktopNotificationCenter::hints(const SystemNotification &notification)
{
    QVariantMap map;
    if (!notification.category.isEmpty())
        map.insert(QStringLiteral("category"), notification.category);
    // 1 normal, 2 critical: a critical one stays until the user answers it.
    map.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(notification.timeSensitive ? 2 : 1)));
    map.insert(QStringLiteral("desktop-entry"), QStringLiteral("vorlix-desktop"));
    return map;
}

void FreedesktopNotificationCenter::post(const SystemNotification &notification)
{
    if (!m_bus.isConnected())
        return;
    // A second post of the same identifier overwrites the entry, so a first coroutine holding 1
    // finds 2 there and stops before sending.
    const quint64 generation = ++m_lastPost;
    m_posting.insert(notification.identifier, generation);
    postAsync(notification, generation);
}

// The notification is taken by value because the coroutine runs on after post() has returned and
// the caller's object may be gone.
QCoro::Task<> FreedesktopNotificationCenter::postAsync(SystemNotification notification, quint64 generation)
{
    QPointer<FreedesktopNotificationCenter> self(this);
    auto asking = capabilities();
    const QStringList capabilities = co_await std::move(asking);
    // value() gives 0 for a removed identifier and generations start at 1, so a removed post never
    // matches.
    if (!self || self->m_posting.value(notification.identifier) != generation)
        co_return;  // taken down, or posted again, meanwhile

    QDBusMessage notify = call(QStringLiteral("Notify"));
    // A number of 0 asks for a new notification, a known one replaces what is shown. The final -1
    // leaves the display time to the server.
    notify << QStringLiteral("Vorlix Desktop") << self->m_serverIds.value(notification.identifier, 0u)
           << QStringLiteral("vorlix-desktop") << notification.title
           << bodyText(notification, capabilities.contains(QStringLiteral("body-markup")))
           << actionList(notification, capabilities.contains(QStringLiteral("actions"))) << hints(notification)
           << int(-1);
    // The call ends by itself after the time-out, so this wait is bounded.
    QDBusPendingReply<uint> reply = self->m_bus.asyncCall(notify, callTimeoutMs);
    co_await reply;
    if (!self)
        co_return;
    const bool current = self->m_posting.value(notification.identifier) == generation;
    if (current)
        self->m_posting.remove(notification.identifier);
    if (reply.isError())
        co_return;
    const uint serverId = reply.value();
    // No entry at all means that the identifier was removed, so the notification just shown must
    // go. If a newer post is waiting instead, this number is still recorded below.
    if (!current && !self->m_posting.contains(notification.identifier)) {
        // Taken down while it was being posted.
        self->close(serverId);
        co_return;
    }
    // The old pair goes first: if the server gave a different number, the old one would stay in
    // m_identifiers and still lead here.
    self->forget(notification.identifier);
    self->m_serverIds.insert(notification.identifier, serverId);
    self->m_identifiers.insert(serverId, notification.identifier);
}

QCoro::Task<QStringList> FreedesktopNotificationCenter::capabilities()
{
    if (m_capabilities)
        co_return *m_capabilities;
    QPointer<FreedesktopNotificationCenter> self(this);
    QDBusPendingReply<QStringList> reply = m_bus.asyncCall(call(QStringLiteral("GetCapabilities")), callTimeoutMs);
    co_await reply;
    if (reply.isError())
        co_return QStringList();  // asked again next time
    if (self)
        self->m_capabilities = reply.value();
    // Taken from the local reply, not from the member, as the object may have been destroyed
    // during the wait.
    co_return reply.value();
}

void FreedesktopNotificationCenter::remove(const QString &identifier)
{
    // This also stops a post under way: before Notify it ends without sending, and after it the
    // coroutine closes the notification once its number arrives.
    m_posting.remove(identifier);
    const auto it = m_serverIds.constFind(identifier);
    if (it == m_serverIds.constEnd())
        return;
    const uint serverId = *it;
    forget(identifier);
    close(serverId);
}

void FreedesktopNotificationCenter::close(uint serverId)
{
    if (!m_bus.isConnected())
        return;
    QDBusMessage message = call(QStringLiteral("CloseNotification"));
    message << serverId;
    // Nobody waits for the answer.
    m_bus.asyncCall(message, callTimeoutMs);
}

void FreedesktopNotificationCenter::forget(const QString &identifier)
{
    const auto it = m_serverIds.find(identifier);
    if (it == m_serverIds.end())
        return;
    m_identifiers.remove(*it);
    m_serverIds.erase(it);
}

void FreedesktopNotificationCenter::onActionInvoked(uint serverId, const QString &action)
{
    const auto it = m_identifiers.constFind(serverId);
    if (it == m_identifiers.constEnd())
        return;  // another app's notification
    Q_EMIT actionInvoked(*it, action);
}

void FreedesktopNotificationCenter::onClosed(uint serverId, uint reason)
{
    Q_UNUSED(reason)
    const auto it = m_identifiers.constFind(serverId);
    if (it == m_identifiers.constEnd())
        return;
    // Copied first, because the erase destroys the string that the iterator points to.
    const QString identifier = *it;
    m_identifiers.erase(it);
    m_serverIds.remove(identifier);
}
