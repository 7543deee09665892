#pragma once

#include "PaneHeaderLayoutPlan.h"

#include <QList>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <optional>

// The row of the pane header: nine parts in a fixed order on one line, never
// wrapped. When the row is too narrow it gives up room one step at a time (the
// machine picker, the location chip and the role badge to their narrow forms,
// the attachment buttons folded into one menu, then the status caption and
// the role badge dropped); the title takes whatever width is left. A pure
// function of the offered width and the sizes the parts report: nothing is
// kept between passes.
class PaneHeaderPriorityLayout {
public:
    using Plan = PaneHeaderLayoutPlan;
    // The size of a part: its narrowest form when `compact`, else its ideal
    // size. A part that draws nothing reports width 0.
    using Measure = std::function<QSizeF(int slot, bool compact)>;

    struct Placement {
        bool visible = false;
        // In the row's coordinates; off the row (and empty) when not visible.
        QRectF frame;
        // Placed in its narrowest form.
        bool compact = false;
        bool operator==(const Placement &) const = default;
    };

    static constexpr double offRow = -10000.0;

    double gap = 10.0;
    // Room kept for the title when a plan is tested against a width.
    double minimumTitleWidth = 24.0;

    // The slots of `plan` that take room: the title always, every other slot
    // only when it measures wider than 0.
    QList<int> visibleSlots(const Plan &plan, const Measure &measure) const;
    // The width a row needs for `plan`.
    double requiredWidth(const Plan &plan, const Measure &measure) const;
    // The plan for an offered width; a width equal to what a plan needs fits.
    Plan plan(double width, const Measure &measure) const;
    // The size the row asks for: the offered width (without one, what the
    // full plan needs) and the tallest part. Zero unless there are nine parts.
    QSizeF sizeThatFits(std::optional<double> width, int partCount, const Measure &measure) const;
    // One placement per slot inside `bounds`, each part centred vertically;
    // empty unless there are nine parts.
    QList<Placement> place(const QRectF &bounds, int partCount, const Measure &measure) const;

private:
    double measuredWidth(int slot, const Plan &plan, const Measure &measure) const;
    QSizeF measured(int slot, const Plan &plan, const Measure &measure) const;
    bool fits(const Plan &plan, double width, const Measure &measure) const;
};
