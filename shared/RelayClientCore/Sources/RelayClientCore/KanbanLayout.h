#pragma once

// How wide the board's columns are and whether their row must scroll
// sideways: the columns share the width evenly, never below a minimum.
struct KanbanLayout {
    double columnWidth = 0;
    bool needsScroll = false;

    // A count below one counts as one column. The row scrolls only when the
    // even share falls more than half a point short of the minimum.
    static KanbanLayout compute(double availableWidth, int columnCount, double spacing, double minColumnWidth);

    bool operator==(const KanbanLayout &) const = default;
};
