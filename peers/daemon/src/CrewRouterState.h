#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// One agent team's task router: which task each worker pane holds, what is
// known of each task, the tasks waiting for a free worker and the finished
// ones. Kept in "<home>/crew/router-<crewId>.json" as {"assignments":
// {pane: {"taskId"}}, "taskMeta": {task: {"brief", "matchedTag"?, "state"}},
// "queue": [task], "completed": [task]}.
struct CrewRouterState {
    struct Task {
        QString brief;
        std::optional<QString> matchedTag;
        QString state;  // "assigned", "queued" or "done"
    };

    QMap<QString, QString> assignments;  // pane id → task id
    QMap<QString, Task> tasks;
    QStringList queue;
    QStringList completed;

    static QString path(const QString &crewId);
    // The team's state; empty when it has no file yet or it does not read.
    static CrewRouterState read(const QString &crewId);
    bool write(const QString &crewId, QString *error) const;

    // The tag of the vocabulary a task's words name, if any ("deploy the
    // site" → "deploy"), the first in vocabulary order.
    static std::optional<QString> tagFor(const QString &taskId, const QString &brief);

    // Routes a task: to the first of `workers` without a task, else to the
    // end of the queue. The sentence to print, or none with `error` set.
    std::optional<QString> route(const QString &taskId, const QString &brief, const QStringList &workers,
                                 QString *error);
    // Marks the pane's task done and gives it the next queued task. The
    // sentence to print, or none with `error` set (no task on the pane).
    std::optional<QString> complete(const QString &paneId, QString *error);
    // The text a pane's record shows for its task (the brief, else the id).
    QString taskLabel(const QString &paneId) const;
};
