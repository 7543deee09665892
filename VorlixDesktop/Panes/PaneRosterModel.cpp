#include "PaneRosterModel.h"

namespace {

QVariant optionalText(const std::optional<QString> &text)
{
    return text ? QVariant(*text) : QVariant(QString());
}

} // namespace

PaneRosterModel::PaneRosterModel(QObject *parent) : QAbstractListModel(parent) {}

void PaneRosterModel::setGroups(const QList<PaneGroup> &groups)
{
    beginResetModel();
    m_groups = groups;
    m_entries.clear();
    for (int g = 0; g < m_groups.size(); ++g) {
        for (int r = 0; r < m_groups.at(g).rows.size(); ++r)
            m_entries.append({g, r});
    }
    endResetModel();
}

int PaneRosterModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant PaneRosterModel::rowData(const PaneRow &row, int role)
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
    default: return {};
    }
}

QHash<int, QByteArray> PaneRosterModel::rowRoleNames()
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

QVariant PaneRosterModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_entries.size())
        return {};
    const Entry &entry = m_entries.at(index.row());
    const PaneGroup &group = m_groups.at(entry.group);
    switch (role) {
    case GroupIdRole: return group.id;
    case GroupTitleRole: return group.title;
    case GroupRunningCountRole: return group.runningCount;
    case GroupIndexRole: return entry.group;
    default: return rowData(group.rows.at(entry.row), role);
    }
}

QHash<int, QByteArray> PaneRosterModel::roleNames() const
{
    QHash<int, QByteArray> names = rowRoleNames();
    names.insert(GroupIdRole, "groupId");
    names.insert(GroupTitleRole, "groupTitle");
    names.insert(GroupRunningCountRole, "groupRunningCount");
    names.insert(GroupIndexRole, "groupIndex");
    return names;
}
