#pragma once

#include <RelayClientCore/RelayTaskEvent.h>
#include <RelayClientCore/RelayTaskItem.h>

#include <QString>

#include <variant>

// One line of a task's timeline: something that happened to the task
// itself, or one of its children with its result.
struct TaskTimelineEntry {
    std::variant<RelayTaskEvent, RelayTaskItem> value;

    static TaskTimelineEntry event(RelayTaskEvent event) { return {std::move(event)}; }
    static TaskTimelineEntry childResult(RelayTaskItem child) { return {std::move(child)}; }

    bool isEvent() const { return std::holds_alternative<RelayTaskEvent>(value); }
    const RelayTaskEvent &asEvent() const { return std::get<RelayTaskEvent>(value); }
    const RelayTaskItem &asChild() const { return std::get<RelayTaskItem>(value); }

    // "ev:<event id>" or "child:<task id>", so an event and a task of the same id stay apart.
    QString id() const;
    // The event's time, or the child's creation time.
    QString createdAt() const;

    bool operator==(const TaskTimelineEntry &) const = default;
};
