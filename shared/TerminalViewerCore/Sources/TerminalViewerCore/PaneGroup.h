#pragma once

#include "PaneRow.h"

#include <QList>
#include <QString>

// One titled group of the roster: a tmux window, an agent team or an agent group.
struct PaneGroup {
    QString id;          // the grouping key, "window:..."
    QString title;
    QList<PaneRow> rows;  // in display order
    bool isStale = false;
    int runningCount = 0;

    bool operator==(const PaneGroup &) const = default;
};
