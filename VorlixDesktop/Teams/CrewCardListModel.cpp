#include "CrewCardListModel.h"

#include "CrewMemberListModel.h"
#include "CrewPageRules.h"

CrewCardListModel::CrewCardListModel(QObject *parent) : QAbstractListModel(parent) {}

void CrewCardListModel::setEntries(const QList<CrewInfo> &entries, const QSet<QString> &expanded)
{
    const bool sameCards = entries.size() == m_entries.size()
        && std::equal(entries.cbegin(), entries.cend(), m_entries.cbegin(),
                      [](const CrewInfo &a, const CrewInfo &b) { return a.crewId == b.crewId; });
    if (sameCards) {
        if (entries == m_entries && expanded == m_expanded)
            return;
        m_entries = entries;
        m_expanded = expanded;
        for (qsizetype i = 0; i < m_entries.size(); ++i)
            m_members.at(i)->setMembers(CrewPageRules::workers(m_entries.at(i)));
        Q_EMIT dataChanged(index(0), index(int(m_entries.size()) - 1));
        return;
    }
    beginResetModel();
    qDeleteAll(m_members);
    m_members.clear();
    m_entries = entries;
    m_expanded = expanded;
    for (const CrewInfo &entry : std::as_const(m_entries)) {
        auto *members = new CrewMemberListModel(this);
        members->setMembers(CrewPageRules::workers(entry));
        m_members.append(members);
    }
    endResetModel();
    Q_EMIT countChanged();
}

int CrewCardListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant CrewCardListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const CrewInfo &e = m_entries.at(index.row());
    switch (role) {
    case CrewIdRole: return e.crewId;
    case ShownNameRole: return e.shownName();
    case ProjectRole: return e.project;
    case IsAgentGroupRole: return e.isAgentGroup;
    case ManagerPaneIdRole: return e.managerPaneId;
    case ManagerModelRole: return e.managerModel;
    case MembersRole: return QVariant::fromValue(m_members.at(index.row()));
    case MemberCountRole: return int(e.members.size());
    case WorkerCountRole: return int(CrewPageRules::workers(e).size());
    case WorkingCountRole: return CrewPageRules::workingCount(e.members);
    case IdleCountRole: return CrewPageRules::idleCount(e.members);
    case AtWorkRole: return CrewPageRules::workingCount(e.members) > 0;
    case CreatedTextRole: return CrewPageRules::createdText(e.createdAt).value_or(QString());
    case ExpandedRole: return m_expanded.contains(e.crewId);
    default: return {};
    }
}

QHash<int, QByteArray> CrewCardListModel::roleNames() const
{
    return {{CrewIdRole, "crewId"},
            {ShownNameRole, "shownName"},
            {ProjectRole, "project"},
            {IsAgentGroupRole, "isAgentGroup"},
            {ManagerPaneIdRole, "managerPaneId"},
            {ManagerModelRole, "managerModel"},
            {MembersRole, "members"},
            {MemberCountRole, "memberCount"},
            {WorkerCountRole, "workerCount"},
            {WorkingCountRole, "workingCount"},
            {IdleCountRole, "idleCount"},
            {AtWorkRole, "atWork"},
            {CreatedTextRole, "createdText"},
            {ExpandedRole, "expanded"}};
}
