/*
 * Presents crews as cards and keeps a separate model of member rows for the cards that were asked
 * for them. Such a model is made on the first read of the members role, refreshed by later
 * setEntries calls while its crew stays, and dropped when the crew leaves. The hash by crew id
 * ties the two together, and this model is the parent of the member models.
 */
#include "CrewCardListModel.h"

#include "CrewMemberListModel.h"
#include "CrewPageRules.h"

#include <UiKit/BoundedText.h>

CrewCardListModel::CrewCardListModel(QObject *parent) : KeyedListModel(parent) {}

void CrewCardListModel::setEntries(const QList<CrewInfo> &entries, const QSet<QString> &expanded)
{
    QList<CrewCardRow> cards;
    cards.reserve(entries.size());
    // Starts as a copy of all the member models; crews still present are taken out, and what
    // remains belongs to crews that left.
    QHash<QString, CrewMemberListModel *> gone = m_members;
    for (const CrewInfo &entry : entries) {
        cards.append({entry, expanded.contains(entry.crewId)});
        // Only the cards made so far have their members' rows.
        if (CrewMemberListModel *members = m_members.value(entry.crewId)) {
            members->setRows(CrewPageRules::workers(entry));
            gone.remove(entry.crewId);
        }
    }
    // The cards are replaced first, so a departed crew's row is gone before its member model is.
    setRows(cards);
    for (auto it = gone.cbegin(); it != gone.cend(); ++it) {
        m_members.remove(it.key());
        // Deletion waits for the event loop, as a delegate may still hold the pointer.
        it.value()->deleteLater();
    }
}

CrewMemberListModel *CrewCardListModel::membersOf(const CrewInfo &entry) const
{
    // The reference points into the hash, so nothing may be added to the hash until it has been
    // assigned.
    CrewMemberListModel *&members = m_members[entry.crewId];
    if (!members) {
        // Reading a role is const, but a parent must not be; the cast changes no row.
        members = new CrewMemberListModel(const_cast<CrewCardListModel *>(this));
        members->setRows(CrewPageRules::workers(entry));
    }
    return members;
}

QVariant CrewCardListModel::rowData(const CrewCardRow &row, int role) const
{
    const CrewInfo &e = row.crew;
    switch (role) {
    case CrewIdRole: return e.crewId;
    case ShownNameRole: return BoundedText::row(e.shownName());
    case ProjectRole: return e.project;
    case IsAgentGroupRole: return e.isAgentGroup;
    case ManagerPaneIdRole: return e.managerPaneId;
    case ManagerModelRole: return BoundedText::row(e.managerModel);
    // This read can create the member model, so a card whose role is not read costs none.
    case MembersRole: return QVariant::fromValue(membersOf(e));
    case MemberCountRole: return int(e.members.size());
    case WorkerCountRole: return int(CrewPageRules::workers(e).size());
    case WorkingCountRole: return CrewPageRules::workingCount(e.members);
    case IdleCountRole: return CrewPageRules::idleCount(e.members);
    case AtWorkRole: return CrewPageRules::workingCount(e.members) > 0;
    case CreatedTextRole: return CrewPageRules::createdText(e.createdAt).value_or(QString());
    case ExpandedRole: return row.expanded;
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
