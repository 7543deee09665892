/*
 * Stores a part's narrow size and current form, signalling real changes only, so that setting the
 * same value again does not cause another layout of the row.
 */
#include "PaneHeaderSlotItem.h"

void PaneHeaderSlotItem::setCompactImplicitWidth(double width)
{
    if (width == m_compactWidth)
        return;
    m_compactWidth = width;
    Q_EMIT compactSizeChanged();
}

void PaneHeaderSlotItem::setCompactImplicitHeight(double height)
{
    if (height == m_compactHeight)
        return;
    m_compactHeight = height;
    Q_EMIT compactSizeChanged();
}

QSizeF PaneHeaderSlotItem::compactImplicitSize() const
{
    // Each side falls back separately: width 20 with height -1 gives 20 by the implicit height. A
    // 0 is a real size, not a missing one.
    return {m_compactWidth < 0 ? implicitWidth() : m_compactWidth,
            m_compactHeight < 0 ? implicitHeight() : m_compactHeight};
}

void PaneHeaderSlotItem::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    Q_EMIT compactChanged();
}
