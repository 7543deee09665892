/*
 * Each accessor checks the held alternative first, because std::get throws on the wrong one.
 */
#include "TaskTimelineEntry.h"

QString TaskTimelineEntry::id() const
{
    return isEvent() ? QStringLiteral("ev:") + asEvent().id : QStringLiteral("child:") + asChild().id;
}

QString TaskTimelineEntry::createdAt() const
{
    return isEvent() ? asEvent().createdAt : asChild().createdAt;
}
