#include "CrewMemberListModel.h"

#include "CrewPageRules.h"

#include <RelayClientCore/TagPoolRegistry.h>

CrewMemberListModel::CrewMemberListModel(QObject *parent) : QAbstractListModel(parent) {}

void CrewMemberListModel::setMembers(const QList<CrewMember> &members)
{
    if (members == m_members)
        return;
    const bool samePanes = members.size() == m_members.size()
        && std::equal(members.cbegin(), members.cend(), m_members.cbegin(),
                      [](const CrewMember &a, const CrewMember &b) { return a.paneId == b.paneId; });
    if (samePanes) {
        m_members = members;
        Q_EMIT dataChanged(index(0), index(int(m_members.size()) - 1));
        return;
    }
    beginResetModel();
    m_members = members;
    endResetModel();
    Q_EMIT countChanged();
}

int CrewMemberListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_members.size());
}

QVariant CrewMemberListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_members.size())
        return {};
    const CrewMember &m = m_members.at(index.row());
    switch (role) {
    case PaneIdRole: return m.paneId;
    case RoleRole: return m.role;
    case TitleRole: return CrewPageRules::groupMemberTitle(m.role);
    case ModelRole: return m.model.value_or(QString());
    case HasModelRole: return m.model.has_value();
    case TaskRole: return m.task.value_or(QString());
    case HasTaskRole: return m.task && !m.task->isEmpty();
    case TagLabelRole: return m.tag ? TagPoolRegistry::record(*m.tag).label : QString();
    case ShowsPillRole: return CrewPageRules::statePill(m.state, m.statusReason).shown;
    case PillLabelRole: return CrewPageRules::statePill(m.state, m.statusReason).label;
    case PillToneRole: return CrewPageRules::statePill(m.state, m.statusReason).tone;
    case PillTooltipRole: return CrewPageRules::statePill(m.state, m.statusReason).tooltip;
    case ContextAvailableRole: return CrewPageRules::contextBar(m.contextPct).available;
    case ContextToneRole: return CrewPageRules::contextBar(m.contextPct).tone;
    case ContextFigureRole: return CrewPageRules::contextBar(m.contextPct).figure;
    case ContextFillRole: return CrewPageRules::contextBar(m.contextPct).fillWidth;
    case ContextTooltipRole: return CrewPageRules::contextBar(m.contextPct).tooltip;
    default: return {};
    }
}

QHash<int, QByteArray> CrewMemberListModel::roleNames() const
{
    return {{PaneIdRole, "paneId"},
            {RoleRole, "role"},
            {TitleRole, "title"},
            {ModelRole, "model"},
            {HasModelRole, "hasModel"},
            {TaskRole, "task"},
            {HasTaskRole, "hasTask"},
            {TagLabelRole, "tagLabel"},
            {ShowsPillRole, "showsPill"},
            {PillLabelRole, "pillLabel"},
            {PillToneRole, "pillTone"},
            {PillTooltipRole, "pillTooltip"},
            {ContextAvailableRole, "contextAvailable"},
            {ContextToneRole, "contextTone"},
            {ContextFigureRole, "contextFigure"},
            {ContextFillRole, "contextFill"},
            {ContextTooltipRole, "contextTooltip"}};
}
