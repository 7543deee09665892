#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// A desktop notification server for tests (org.freedesktop.Notifications on
// a private bus): it records every notification it is given and every one it
// is asked to close, and presses a notification's button as a user does.
class RecordingNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Notification {
        uint id = 0;
        QString appName;
        uint replacesId = 0;
        QString summary;
        QString body;
        QStringList actions;  // key, title, key, title, ...
        QVariantMap hints;
        int timeout = -1;
    };

    // What the server says it can do ("actions", "body-markup", ...).
    explicit RecordingNotificationServer(QStringList capabilities = {QStringLiteral("actions"), QStringLiteral("body"),
                                                                     QStringLiteral("body-markup")});
    ~RecordingNotificationServer() override;

    // Takes the server's name on the bus at `address`, on a connection of its
    // own. False, with the reason, when it cannot.
    bool registerOn(const QString &address, QString *why = nullptr);

    // Every notification given, in order.
    const QList<Notification> &notified() const { return m_notified; }
    // The ids the app asked to close, in order.
    const QList<uint> &closed() const { return m_closed; }
    // The notifications given and not closed.
    QList<Notification> shown() const;
    // The user presses the button `key` of notification `id`.
    void press(uint id, const QString &key);

public Q_SLOTS:
    QStringList GetCapabilities();
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int timeout);
    void CloseNotification(uint id);
    QString GetServerInformation(QString &vendor, QString &version, QString &specVersion);

Q_SIGNALS:
    void ActionInvoked(uint id, const QString &actionKey);
    void NotificationClosed(uint id, uint reason);

private:
    QStringList m_capabilities;
    QString m_connectionName;
    QList<Notification> m_notified;
    QList<uint> m_closed;
    uint m_lastId = 0;
};
