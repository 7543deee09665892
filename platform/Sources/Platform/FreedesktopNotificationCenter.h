#pragma once

#include "NotificationCenter.h"

#include <QDBusConnection>
#include <QHash>
#include <QStringList>
#include <QVariantMap>

#include <QCoroTask>

#include <optional>

// Notifications through the desktop's notification server
// (org.freedesktop.Notifications on the session bus). The server's
// capabilities are asked once: buttons are offered only when it advertises
// "actions", and texts are escaped when it reads "body-markup", so nothing
// from outside is read as markup. The category goes as the "category" hint,
// a time-sensitive one as critical urgency. Every call is asynchronous with
// a time limit; without a server nothing is shown and nothing fails.
class FreedesktopNotificationCenter final : public NotificationCenter {
    Q_OBJECT
public:
    static constexpr char service[] = "org.freedesktop.Notifications";
    static constexpr char objectPath[] = "/org/freedesktop/Notifications";
    static constexpr int callTimeoutMs = 5000;

    explicit FreedesktopNotificationCenter(QDBusConnection bus = QDBusConnection::sessionBus(),
                                           QObject *parent = nullptr);

    void post(const SystemNotification &notification) override;
    void remove(const QString &identifier) override;

    // What Notify carries for a notification.
    static QString bodyText(const SystemNotification &notification, bool serverReadsMarkup);
    static QStringList actionList(const SystemNotification &notification, bool serverHasActions);
    static QVariantMap hints(const SystemNotification &notification);

private Q_SLOTS:
    void onActionInvoked(uint serverId, const QString &action);
    void onClosed(uint serverId, uint reason);

private:
    QCoro::Task<> postAsync(SystemNotification notification, quint64 generation);
    QCoro::Task<QStringList> capabilities();
    void close(uint serverId);
    void forget(const QString &identifier);

    QDBusConnection m_bus;
    std::optional<QStringList> m_capabilities;
    QHash<QString, uint> m_serverIds;     // our identifier → the server's id
    QHash<uint, QString> m_identifiers;   // the server's id → our identifier
    QHash<QString, quint64> m_posting;    // identifier → the post still waiting for its id
    quint64 m_lastPost = 0;
};
