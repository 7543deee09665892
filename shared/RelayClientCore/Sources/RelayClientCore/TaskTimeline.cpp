/*
 * Joins a task's events and its children's results into one list and sorts it.
 */
#include "TaskTimeline.h"

#include <algorithm>

namespace TaskTimeline {

QList<TaskTimelineEntry> merge(const QList<RelayTaskEvent> &events, const QList<RelayTaskItem> &children)
{
    QList<TaskTimelineEntry> entries;
    entries.reserve(events.size() + children.size());
    for (const RelayTaskEvent &event : events)
        entries.append(TaskTimelineEntry::event(event));
    for (const RelayTaskItem &child : children)
        entries.append(TaskTimelineEntry::childResult(child));
    // Times compare as text, so the order is chronological only where the strings share one format
    // and zone. The id breaks ties.
    std::stable_sort(entries.begin(), entries.end(), [](const TaskTimelineEntry &a, const TaskTimelineEntry &b) {
        const QString aTime = a.createdAt();
        const QString bTime = b.createdAt();
        if (aTime != bTime)
            return aTime < bTime;
        return a.id() < b.id();
    });
    return entries;
}

} // namespace TaskTimeline
