#pragma once

#include <Foundation/KeyedListModel.h>
#include <TerminalViewerCore/PaneGroup.h>

#include <QList>
#include <QtQml/qqmlregistration.h>

// One pane of the roster with the group it is listed under.
struct PaneRosterRow {
    PaneRow pane;
    QString groupId;
    QString groupTitle;
    int groupRunningCount = 0;
    int groupIndex = 0;
    bool operator==(const PaneRosterRow &) const = default;
};

// The roster's rows for the sidebar, flattened in display order; each row
// carries its group's id, title and running count so a list view can draw the
// groups as sections. Rows are known by their pane id, so a reload keeps a
// view's current pane on its row. Labels, titles and locations come from the
// panes: show them as plain text.
class PaneRosterModel : public KeyedListModel<PaneRosterRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Published by the pane list store")
public:
    enum Role {
        PaneIdRole = Qt::UserRole + 1,
        LabelRole,
        FullLabelRole,
        ParentChipRole,
        IsRunningRole,
        IsStaleRole,
        StatusCaptionRole,
        AgentKindRole,
        AgentKindLabelRole,
        ModelLabelRole,
        ModelReasonRole,
        PaneLocationRole,
        IsManagerRole,
        RoleRole,
        CrewIdRole,
        WindowIdRole,
        WindowKindRole,
        IsTakeoverParkedRole,
        GroupIdRole,
        GroupTitleRole,
        GroupRunningCountRole,
        GroupIndexRole,
    };
    Q_ENUM(Role)

    using KeyedListModel::KeyedListModel;

    // The rows of these groups, in order.
    void setGroups(const QList<PaneGroup> &groups);

    // One pane's value for a role from PaneIdRole to IsTakeoverParkedRole
    // (Qt::DisplayRole: the label); invalid for other roles. Other lists of
    // panes use these roles and names too.
    static QVariant paneData(const PaneRow &row, int role);
    static QHash<int, QByteArray> paneRoleNames();

    QHash<int, QByteArray> roleNames() const override;

protected:
    QString keyOf(const PaneRosterRow &row) const override { return row.pane.id; }
    QVariant rowData(const PaneRosterRow &row, int role) const override;
};
