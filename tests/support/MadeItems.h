#pragma once

#include <QQuickItem>
#include <QString>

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
