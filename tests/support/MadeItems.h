#pragma once

#include <QQuickItem>
#include <QString>

#include "support/TestWait.h"

// The sum of `count(item)` over the items under `root`, itself included.
template <typename Count>
int countItems(QQuickItem *root, Count count)
{
    int total = 0;
    QList<QQuickItem *> pending{root};
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeLast();
        if (!item)
            continue;
        total += count(item);
        pending += item->childItems();
    }
    return total;
}

// How many items under `root` are named with `prefix`: the rows a lazy list
// has made, whatever its model holds.
inline int madeItems(QQuickItem *root, const QString &prefix)
{
    return countItems(root, [&](QQuickItem *item) { return item->objectName().startsWith(prefix) ? 1 : 0; });
}

// The first visible item named `name` under `root`, or null.
inline QQuickItem *shownItem(QQuickItem *root, const QString &name)
{
    QQuickItem *found = nullptr;
    countItems(root, [&](QQuickItem *item) {
        if (!found && item->objectName() == name && item->isVisible())
            found = item;
        return 0;
    });
    return found;
}

// A list fed far more rows than fit: under `root` it has made fewer than
// `bound` rows named with `prefix`, its row `first` shows, and positioned at
// its end its row `last` shows, still with fewer than `bound` made. What
// failed, or an empty text when all held.
inline QString lazyListFault(QQuickItem *root, QQuickItem *list, const QString &prefix, const QString &first,
                             const QString &last, int bound = 100)
{
    if (!list)
        return QStringLiteral("no list");
    if (!TestWait::until([&] { return shownItem(root, first) != nullptr; }, 20000))
        return QStringLiteral("%1 not shown").arg(first);
    if (const int made = madeItems(root, prefix); made >= bound)
        return QStringLiteral("%1 rows made at first").arg(made);
    // A list's end is estimated from the rows made so far: placed at its end
    // again until the last row is there.
    const bool reached = TestWait::until([&] {
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        return shownItem(root, last) != nullptr;
    }, 20000);
    if (!reached)
        return QStringLiteral("%1 not reached").arg(last);
    if (const int made = madeItems(root, prefix); made >= bound)
        return QStringLiteral("%1 rows made at the end").arg(made);
    return {};
}
