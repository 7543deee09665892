/*
 * Turns nested pane groups into one flat list of rows and answers a view's role queries on it.
 * setGroups hands the rows to the inherited setRows; rowData then answers the group roles itself
 * and passes every other role to the static paneData. The role names are layered the same way, so
 * a new role needs both a case in a switch and a name in the matching table.
 */
#include "PaneRosterModel.h"

namespace {

QVariant optionalText(const std::optional<QString> &text)
{
    // A missing text becomes an empty string, not an invalid QVariant, so QML reads "" for the
    // role rather than undefined.
    return text ? QVariant(*text) : QVariant(QString());
}

} // namespace

void PaneRosterModel::setGroups(const QList<PaneGroup> &groups)
{
    QList<PaneRosterRow> rows;
    for (int g = 0; g < groups.size(); ++g) {
        const PaneGroup &group = groups.at(g);
        // A group without panes adds no row but still uses up its index: groups of 2, 0 and 1
        // panes give rows with group indexes 0, 0 and 2.
        for (const PaneRow &pane : group.rows)
            rows.append({pane, group.id, group.title, group.runningCount, g});
    }
    setRows(rows);
}

QVariant PaneRosterModel::paneData(const PaneRow &row, int role)
{
    switch (role) {
    case Qt::DisplayRole:
    case LabelRole: return row.label;
    case PaneIdRole: return row.id;
    case FullLabelRole: return row.fullLabel;
    case ParentChipRole: return optionalText(row.parentChip);
    case IsRunningRole: return row.isRunning;
    case IsStaleRole: return row.isStale;
    case StatusCaptionRole: return row.statusCaption;
    case AgentKindRole: return PaneAgentKinds::rawValue(row.agentKind);
    case AgentKindLabelRole: return optionalText(PaneAgentKinds::displayLabel(row.agentKind));
    case ModelLabelRole: return optionalText(row.modelLabel);
    case ModelReasonRole: return optionalText(row.modelReason);
    case PaneLocationRole: return row.paneLocation;
    case IsManagerRole: return row.isManager;
    case RoleRole: return optionalText(row.role);
    case CrewIdRole: return optionalText(row.crewId);
    case WindowIdRole: return optionalText(row.windowId);
    case WindowKindRole: return optionalText(row.windowKind);
    case IsTakeoverParkedRole: return row.isTakeoverParked;
    // The group roles end here too, since a bare PaneRow does not carry its group.
    default: return {};
    }
}

QHash<int, QByteArray> PaneRosterModel::paneRoleNames()
{
    return {
        {PaneIdRole, "paneId"},
        {LabelRole, "label"},
        {FullLabelRole, "fullLabel"},
        {ParentChipRole, "parentChip"},
        {IsRunningRole, "isRunning"},
        {IsStaleRole, "isStale"},
        {StatusCaptionRole, "statusCaption"},
        {AgentKindRole, "agentKind"},
        {AgentKindLabelRole, "agentKindLabel"},
        {ModelLabelRole, "modelLabel"},
        {ModelReasonRole, "modelReason"},
        {PaneLocationRole, "paneLocation"},
        {IsManagerRole, "isManager"},
        {RoleRole, "role"},
        {CrewIdRole, "crewId"},
        {WindowIdRole, "windowId"},
        {WindowKindRole, "windowKind"},
        {IsTakeoverParkedRole, "isTakeoverParked"},
    };
}

QVariant PaneRosterModel::rowData(const PaneRosterRow &row, int role) const
{
    switch (role) {
    case GroupIdRole: return row.groupId;
    case GroupTitleRole: return row.groupTitle;
    case GroupRunningCountRole: return row.groupRunningCount;
    case GroupIndexRole: return row.groupIndex;
    default: return paneData(row.pane, role);
    }
}

QHash<int, QByteArray> PaneRosterModel::roleNames() const
{
    // Built from the pane names without asking the base class, so Qt's default names such as
    // "display" are absent and delegates read "label".
    QHash<int, QByteArray> names = paneRoleNames();
    names.insert(GroupIdRole, "groupId");
    names.insert(GroupTitleRole, "groupTitle");
    names.insert(GroupRunningCountRole, "groupRunningCount");
    names.insert(GroupIndexRole, "groupIndex");
    return names;
}
