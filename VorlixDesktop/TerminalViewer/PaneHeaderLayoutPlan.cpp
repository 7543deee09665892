/*
 * Lists the slots a plan puts in the row and tells which of them take their narrow form.
 */
#include "PaneHeaderLayoutPlan.h"

QList<int> PaneHeaderLayoutPlan::indices() const
{
    // The full plan gives 8 slots; with role and caption hidden and the attachments folded, 5
    // remain.
    QList<int> order{RunningDot};
    if (showRole)
        order << Role;
    order << Location << Title;
    if (showStatus)
        order << StatusCaption;
    if (collapseAttachments)
        order << AttachmentMenu;
    else
        order << AttachFile << AttachImage;
    order << MachinePicker;
    return order;
}

bool PaneHeaderLayoutPlan::isCompact(int slot) const
{
    switch (slot) {
    case MachinePicker: return compactMachinePicker;
    case Location: return compactLocation;
    case Role: return compactRole;
    default: return false;
    }
}
