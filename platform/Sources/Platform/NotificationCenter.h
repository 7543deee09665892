#pragma once

#include "SystemNotification.h"

#include <QObject>
#include <QString>

// Where the app's notifications go: posted and taken down by the app's own
// identifier; the buttons the user presses come back as `actionInvoked`.
// Main thread only; nothing here blocks.
class NotificationCenter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~NotificationCenter() override = default;

    // Shows the notification, replacing one shown under the same identifier.
    virtual void post(const SystemNotification &notification) = 0;
    // Takes the notification of this identifier down (nothing when there is none).
    virtual void remove(const QString &identifier) = 0;

Q_SIGNALS:
    // The user pressed the button `action` of the notification `identifier`.
    void actionInvoked(const QString &identifier, const QString &action);
};
