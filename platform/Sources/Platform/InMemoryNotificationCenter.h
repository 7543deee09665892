#pragma once

#include "NotificationCenter.h"

#include <QList>
#include <QStringList>

// Records what the app posts and takes down (tests); `press` stands for the
// user pressing a button of a notification.
class InMemoryNotificationCenter final : public NotificationCenter {
    Q_OBJECT
public:
    using NotificationCenter::NotificationCenter;

    void post(const SystemNotification &notification) override
    {
        m_posted.append(notification);
        m_shown.removeAll(notification.identifier);
        m_shown.append(notification.identifier);
    }
    void remove(const QString &identifier) override
    {
        m_removed.append(identifier);
        m_shown.removeAll(identifier);
    }
    void press(const QString &identifier, const QString &action) { Q_EMIT actionInvoked(identifier, action); }

    // Every post, in order.
    const QList<SystemNotification> &posted() const { return m_posted; }
    // Every removal asked for, in order.
    const QStringList &removed() const { return m_removed; }
    // The identifiers shown now, in the order they were posted.
    const QStringList &shown() const { return m_shown; }

private:
    QList<SystemNotification> m_posted;
    QStringList m_removed;
    QStringList m_shown;
};
