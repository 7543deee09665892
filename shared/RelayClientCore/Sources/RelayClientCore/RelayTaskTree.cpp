/*
 * Answers the board's questions by scanning the whole flat task list on every call, with no index
 * or cache to keep up to date. Lists are returned as copies; only sortChildren changes its
 * argument. Cards and columns come from topLevel and group, while children, childrenNeedingReview
 * and rollupCounts match parentId against one id and so see direct children only.
 */
#include "RelayTaskTree.h"

#include <algorithm>

namespace RelayTaskTree {

QList<RelayTaskItem> topLevel(const QList<RelayTaskItem> &tasks)
{
    QList<RelayTaskItem> result;
    for (const RelayTaskItem &task : tasks) {
        if (task.isTopLevel())
            result.append(task);
    }
    return result;
}

void sortChildren(QList<RelayTaskItem> &children)
{
    std::stable_sort(children.begin(), children.end(), [](const RelayTaskItem &a, const RelayTaskItem &b) {
        if (a.createdAt != b.createdAt)
            return a.createdAt < b.createdAt;
        if (a.updatedAt != b.updatedAt)
            return a.updatedAt < b.updatedAt;
        return a.id < b.id;
    });
}

QList<RelayTaskItem> children(const QString &parentId, const QList<RelayTaskItem> &tasks)
{
    QList<RelayTaskItem> result;
    for (const RelayTaskItem &task : tasks) {
        if (task.parentId && *task.parentId == parentId)
            result.append(task);
    }
    sortChildren(result);
    return result;
}

QList<RelayTaskItem> group(const QList<RelayTaskItem> &tasks, RelayTaskStatus status)
{
    QList<RelayTaskItem> result;
    for (const RelayTaskItem &task : tasks) {
        // A parent with a roll-up is placed by the roll-up's status: a task whose own status is
        // new but whose roll-up is verified stands in the verified column.
        if (task.isTopLevel() && task.effectiveStatus() == status)
            result.append(task);
    }
    std::stable_sort(result.begin(), result.end(), [](const RelayTaskItem &a, const RelayTaskItem &b) {
        if (a.isHighPriority() != b.isHighPriority())
            return a.isHighPriority();
        // Newest first, so a card without updatedAt comes last among those of its priority.
        return a.updatedAt > b.updatedAt;
    });
    return result;
}

int childrenNeedingReview(const QString &parentId, const QList<RelayTaskItem> &tasks)
{
    int count = 0;
    for (const RelayTaskItem &task : tasks) {
        if (task.parentId && *task.parentId == parentId && task.status == RelayTaskStatus::WorkerDone)
            ++count;
    }
    return count;
}

QPair<int64_t, int64_t> rollupCounts(const RelayTaskItem &task, const QList<RelayTaskItem> &tasks)
{
    // A roll-up with a total of 0 counts as absent: with three loaded children that are verified,
    // worker_done and new, the result is then 2 of 3.
    if (task.rollup && task.rollup->total > 0)
        return {task.rollup->done, task.rollup->total};
    int64_t done = 0;
    int64_t total = 0;
    for (const RelayTaskItem &child : tasks) {
        if (!child.parentId || *child.parentId != task.id)
            continue;
        ++total;
        if (child.status == RelayTaskStatus::WorkerDone || child.status == RelayTaskStatus::Verified)
            ++done;
    }
    return {done, total};
}

QString rollupText(const RelayTaskItem &task, const QList<RelayTaskItem> &tasks)
{
    const auto [done, total] = rollupCounts(task, tasks);
    return QString::number(done) + QLatin1Char('/') + QString::number(total) + QStringLiteral(" done");
}

} // namespace RelayTaskTree
