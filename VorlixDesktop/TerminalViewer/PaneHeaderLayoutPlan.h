#pragma once

#include <QList>

// What the pane header shows at one width: which parts take their narrow
// form, whether the two attachment buttons fold into one menu, and whether
// the status caption and the role badge stay. The full plan shows everything
// at its ideal size.
struct PaneHeaderLayoutPlan {
    // The header's nine parts, by position in the row.
    enum Slot {
        RunningDot = 0,
        Role = 1,
        Location = 2,
        Title = 3,
        StatusCaption = 4,
        AttachFile = 5,
        AttachImage = 6,
        AttachmentMenu = 7,
        MachinePicker = 8,
    };
    static constexpr int slotCount = 9;

    bool compactMachinePicker = false;
    bool compactLocation = false;
    bool compactRole = false;
    bool collapseAttachments = false;
    bool showStatus = true;
    bool showRole = true;

    static PaneHeaderLayoutPlan full() { return {}; }

    // The slots in the row, in order: the dot, the role (when shown), the
    // location, the title, the caption (when shown), the attachment menu or
    // the two buttons, the machine picker. Between 5 and 8 slots.
    QList<int> indices() const;
    // Whether the plan measures and places `slot` in its narrowest form.
    bool isCompact(int slot) const;

    bool operator==(const PaneHeaderLayoutPlan &) const = default;
};
