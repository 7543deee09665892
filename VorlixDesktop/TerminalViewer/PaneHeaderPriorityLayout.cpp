/*
 * Chooses the header plan for a width and turns it into frames. A plan is tested by adding up the
 * measured widths of its visible slots, the gaps between them and the title's minimum; the first
 * combination of savings that fits is kept. Sizing and placing both go through the same plan
 * choice, so they agree for the same width and measurements. All sizes come from the caller's
 * measure function, which is called repeatedly and must give steady answers during a pass.
 */
#include "PaneHeaderPriorityLayout.h"

#include <algorithm>
#include <cmath>

namespace {

// A size a part reports, with nothing negative or not a number in it.
double saneLength(double value) { return std::isfinite(value) && value > 0 ? value : 0.0; }

} // namespace

QSizeF PaneHeaderPriorityLayout::measured(int slot, const Plan &plan, const Measure &measure) const
{
    const QSizeF size = measure(slot, plan.isCompact(slot));
    return {saneLength(size.width()), saneLength(size.height())};
}

double PaneHeaderPriorityLayout::measuredWidth(int slot, const Plan &plan, const Measure &measure) const
{
    return measured(slot, plan, measure).width();
}

QList<int> PaneHeaderPriorityLayout::visibleSlots(const Plan &plan, const Measure &measure) const
{
    QList<int> visible;
    // A slot measuring 0 is left out here so that it does not cost a gap either. The title stays
    // even at 0, since its width is worked out later.
    for (const int slot : plan.indices()) {
        if (slot == Plan::Title || measuredWidth(slot, plan, measure) > 0)
            visible << slot;
    }
    return visible;
}

double PaneHeaderPriorityLayout::requiredWidth(const Plan &plan, const Measure &measure) const
{
    const QList<int> visible = visibleSlots(plan, measure);
    double width = minimumTitleWidth;
    for (const int slot : visible) {
        if (slot != Plan::Title)
            width += measuredWidth(slot, plan, measure);
    }
    // Gaps lie only between visible slots: 8 slots with a gap of 10 add 70.
    if (visible.size() > 1)
        width += gap * double(visible.size() - 1);
    return width;
}

bool PaneHeaderPriorityLayout::fits(const Plan &plan, double width, const Measure &measure) const
{
    // Equality counts as fitting, so a row offered exactly its required width gives up nothing.
    return !(width < requiredWidth(plan, measure));
}

// The steps add up: each test includes the savings already made, and a saving once made is not
// taken back.
PaneHeaderLayoutPlan PaneHeaderPriorityLayout::plan(double width, const Measure &measure) const
{
    // A comparison with NaN is false, so without this every plan would seem to fit.
    if (std::isnan(width))
        width = 0;
    Plan plan = Plan::full();
    if (!fits(plan, width, measure))
        plan.compactMachinePicker = true;
    if (!fits(plan, width, measure))
        plan.compactLocation = true;
    if (!fits(plan, width, measure))
        plan.compactRole = true;
    if (!fits(plan, width, measure))
        plan.collapseAttachments = true;
    Plan withStatus = plan;
    withStatus.showStatus = true;
    withStatus.showRole = true;
    // If the narrowest row with everything shown needs 300 and 290 is offered, the caption goes; a
    // 40 wide caption frees 50 with its gap, so 250 fits and the role stays.
    if (!fits(withStatus, width, measure))
        plan.showStatus = false;
    Plan withRole = plan;
    withRole.showRole = true;
    if (!fits(withRole, width, measure))
        plan.showRole = false;
    return plan;
}

QSizeF PaneHeaderPriorityLayout::sizeThatFits(std::optional<double> width, int partCount,
                                              const Measure &measure) const
{
    if (partCount != Plan::slotCount)
        return {0, 0};
    const double rowWidth = width ? *width : requiredWidth(Plan::full(), measure);
    const Plan chosen = plan(rowWidth, measure);
    double height = 0;
    for (const int slot : chosen.indices()) {
        if (slot != Plan::Title)
            height = std::max(height, measured(slot, chosen, measure).height());
    }
    // The title was skipped above and is measured once here, in its ideal form, so a tall title
    // still raises the row.
    height = std::max(height, saneLength(measure(Plan::Title, false).height()));
    return {rowWidth, height};
}

QList<PaneHeaderPriorityLayout::Placement> PaneHeaderPriorityLayout::place(const QRectF &bounds, int partCount,
                                                                          const Measure &measure) const
{
    if (partCount != Plan::slotCount)
        return {};
    const Plan chosen = plan(bounds.width(), measure);
    const QList<int> visible = visibleSlots(chosen, measure);

    double fixed = 0;
    for (const int slot : visible) {
        if (slot != Plan::Title)
            fixed += measuredWidth(slot, chosen, measure);
    }
    const double gaps = visible.size() > 1 ? gap * double(visible.size() - 1) : 0.0;
    // At width 400, with 200 of fixed parts and 70 of gaps, the title gets 130. When even the last
    // plan is too wide this stops at 0, and the parts after the title run past the right edge.
    const double titleWidth = std::max(0.0, saneLength(bounds.width()) - fixed - gaps);

    // Indexed by slot, not by position in the row, so slots left out of the plan keep this hidden
    // entry.
    QList<Placement> placements(Plan::slotCount, Placement{false, QRectF(offRow, offRow, 0, 0), false});
    double x = bounds.left();
    const double centreY = bounds.center().y();
    for (const int slot : visible) {
        QSizeF size = measured(slot, chosen, measure);
        // Only the title is stretched or cut to the room left; other parts keep their measured
        // size, even if taller than the bounds.
        if (slot == Plan::Title)
            size = QSizeF(titleWidth, std::min(size.height(), saneLength(bounds.height())));
        placements[slot] = Placement{true, QRectF(x, centreY - size.height() / 2, size.width(), size.height()),
                                     chosen.isCompact(slot)};
        x += size.width() + gap;
    }
    return placements;
}
