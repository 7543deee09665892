#pragma once

#include <RelayClientCore/RelayTaskItem.h>

#include <QList>
#include <QPair>
#include <QString>

#include <cstdint>

// The board's shape over the relay's flat task list: the top-level tasks
// (the cards), each parent's children, a column's cards in display order,
// and a parent's roll-up. Timestamps are compared as text, never parsed; a
// missing one is the empty text and sorts first.
namespace RelayTaskTree {

// Tasks without a parent, in list order (a task whose parent is missing from
// the list is not top level either).
QList<RelayTaskItem> topLevel(const QList<RelayTaskItem> &tasks);
// The direct children of `parentId`, oldest first (created, then updated,
// then id; ties keep list order).
QList<RelayTaskItem> children(const QString &parentId, const QList<RelayTaskItem> &tasks);
// The same order for a list of siblings, in place.
void sortChildren(QList<RelayTaskItem> &children);
// The top-level tasks of that effective status: high priority first, then
// the most recently updated; ties keep list order.
QList<RelayTaskItem> group(const QList<RelayTaskItem> &tasks, RelayTaskStatus status);
// Children of `parentId` whose own status is worker_done.
int childrenNeedingReview(const QString &parentId, const QList<RelayTaskItem> &tasks);
// The roll-up's counts when it has a total, else counted over the loaded
// children (worker_done and verified count as done).
QPair<int64_t, int64_t> rollupCounts(const RelayTaskItem &task, const QList<RelayTaskItem> &tasks);
// "<done>/<total> done".
QString rollupText(const RelayTaskItem &task, const QList<RelayTaskItem> &tasks);

} // namespace RelayTaskTree
