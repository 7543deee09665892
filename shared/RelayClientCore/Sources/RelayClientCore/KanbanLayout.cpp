/*
 * Splits the width left after the gaps evenly: 1000 wide, four columns and spacing 10 give (1000 -
 * 30) / 4 = 242.5.
 */
#include "KanbanLayout.h"

KanbanLayout KanbanLayout::compute(double availableWidth, int columnCount, double spacing, double minColumnWidth)
{
    const int n = columnCount > 1 ? columnCount : 1;
    const double share = (availableWidth - double(n - 1) * spacing) / double(n);
    KanbanLayout layout;
    layout.columnWidth = share > minColumnWidth ? share : minColumnWidth;
    layout.needsScroll = share + 0.5 < layout.columnWidth;
    return layout;
}
