#pragma once

#include <RelayClientCore/PlatformNotification.h>
#include <WireCore/JsonReader.h>

#include <QList>

#include <optional>

// The body of the notification list; one notification that fails fails it.
struct NotificationsEnvelope {
    QList<PlatformNotification> notifications;
};

std::optional<NotificationsEnvelope> readNotificationsEnvelope(JsonReader &reader);
