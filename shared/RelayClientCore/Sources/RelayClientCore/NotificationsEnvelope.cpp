/*
 * Reads the list with readPlatformNotification for each element, then moves the results into a
 * QList once the reader reports no error.
 */
#include "NotificationsEnvelope.h"

std::optional<NotificationsEnvelope> readNotificationsEnvelope(JsonReader &reader)
{
    auto list = reader.requiredList<PlatformNotification>("notifications", readPlatformNotification);
    if (!reader.ok())
        return std::nullopt;
    return NotificationsEnvelope{QList<PlatformNotification>(std::make_move_iterator(list.begin()),
                                                             std::make_move_iterator(list.end()))};
}
