/*
 * Applies the priority layout to real child items. Changes to a child's implicit size, to the
 * row's size or to the layout parameters do not lay out at once but request a polish, and the work
 * happens together in updatePolish. That pass first publishes the row's ideal size, then places
 * the children, and last announces the plan if it changed. A child's index among the children is
 * its slot number, so their order matters.
 */
#include "PaneHeaderPriorityRow.h"

#include "PaneHeaderSlotItem.h"

PaneHeaderPriorityRow::PaneHeaderPriorityRow(QQuickItem *parent) : QQuickItem(parent) {}

void PaneHeaderPriorityRow::setGap(double gap)
{
    if (gap == m_layout.gap)
        return;
    m_layout.gap = gap;
    Q_EMIT layoutParametersChanged();
    polish();
}

void PaneHeaderPriorityRow::setMinimumTitleWidth(double width)
{
    if (width == m_layout.minimumTitleWidth)
        return;
    m_layout.minimumTitleWidth = width;
    Q_EMIT layoutParametersChanged();
    polish();
}

PaneHeaderPriorityLayout::Measure PaneHeaderPriorityRow::measure() const
{
    // The lambda holds its own copy of the child list, so one pass measures a fixed set of parts;
    // the pointers are not owned, and the function is meant for that pass only.
    const QList<QQuickItem *> parts = childItems();
    return [parts](int slot, bool compact) -> QSizeF {
        if (slot < 0 || slot >= parts.size())
            return {};
        const QQuickItem *part = parts.at(slot);
        if (compact) {
            // A part that is not a PaneHeaderSlotItem has no narrow form and reports its ideal
            // size in both cases.
            if (const auto *narrowable = qobject_cast<const PaneHeaderSlotItem *>(part))
                return narrowable->compactImplicitSize();
        }
        return {part->implicitWidth(), part->implicitHeight()};
    };
}

void PaneHeaderPriorityRow::itemChange(ItemChange change, const ItemChangeData &value)
{
    if (change == ItemChildAddedChange && value.item) {
        QQuickItem *part = value.item;
        connect(part, &QQuickItem::implicitWidthChanged, this, &QQuickItem::polish);
        connect(part, &QQuickItem::implicitHeightChanged, this, &QQuickItem::polish);
        if (auto *narrowable = qobject_cast<PaneHeaderSlotItem *>(part))
            connect(narrowable, &PaneHeaderSlotItem::compactSizeChanged, this, &QQuickItem::polish);
        polish();
    } else if (change == ItemChildRemovedChange && value.item) {
        // Undoes the connections made on adding, so a child moved elsewhere no longer triggers
        // layouts here.
        disconnect(value.item, nullptr, this, nullptr);
        polish();
    }
    QQuickItem::itemChange(change, value);
}

void PaneHeaderPriorityRow::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Children are placed in the row's own coordinates, so a mere move of the row needs no new
    // layout.
    if (newGeometry.size() != oldGeometry.size())
        polish();
}

void PaneHeaderPriorityRow::componentComplete()
{
    QQuickItem::componentComplete();
    polish();
}

void PaneHeaderPriorityRow::updatePolish()
{
    const QList<QQuickItem *> parts = childItems();
    const PaneHeaderPriorityLayout::Measure sizes = measure();
    // Asked without a width, so the implicit size follows the full plan and not the current one;
    // otherwise a row once narrowed would ask for less room and stay narrow. It is set before
    // placing because, in Qt, an item without an explicit width takes its implicit one.
    const QSizeF ideal = m_layout.sizeThatFits(std::nullopt, int(parts.size()), sizes);
    setImplicitSize(ideal.width(), ideal.height());

    const QList<PaneHeaderPriorityLayout::Placement> placements =
        m_layout.place(QRectF(0, 0, width(), height()), int(parts.size()), sizes);
    // Empty means the child count is not nine. The children are hidden, and the last plan is kept
    // without a signal.
    if (placements.isEmpty()) {
        for (QQuickItem *part : parts)
            part->setVisible(false);
        return;
    }
    const PaneHeaderLayoutPlan plan = m_layout.plan(width(), sizes);
    for (int slot = 0; slot < parts.size(); ++slot) {
        QQuickItem *part = parts.at(slot);
        const PaneHeaderPriorityLayout::Placement &placed = placements.at(slot);
        // Hidden parts go back to the ideal form, so `compact` is true only for a part that is
        // visible and narrow.
        if (auto *narrowable = qobject_cast<PaneHeaderSlotItem *>(part))
            narrowable->setCompact(placed.visible && placed.compact);
        part->setPosition(placed.frame.topLeft());
        part->setSize(placed.frame.size());
        part->setVisible(placed.visible);
    }
    // Announced after the children are placed, so handlers see the new frames, and only on a real
    // change.
    if (!(plan == m_plan)) {
        m_plan = plan;
        Q_EMIT planChanged();
    }
}
