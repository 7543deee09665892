#pragma once

#include <RelayClientCore/TaskTimelineEntry.h>

#include <QList>

// A task's timeline: its events and its children's results in one list.
namespace TaskTimeline {

// Events, then children, ordered by time text and then by entry id (so at
// one instant a child comes before an event). Nothing is removed.
QList<TaskTimelineEntry> merge(const QList<RelayTaskEvent> &events, const QList<RelayTaskItem> &children);

} // namespace TaskTimeline
