#include "PaneSidebarModel.h"

#include <TerminalViewerCore/PaneSidebarRules.h>

#include <algorithm>

PaneSidebarModel::PaneSidebarModel(QObject *parent) : QAbstractListModel(parent) {}

void PaneSidebarModel::setGroups(const QList<PaneGroup> &groups)
{
    if (groups == m_groups)
        return;
    m_groups = groups;
    rebuild();
}

void PaneSidebarModel::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    Q_EMIT searchTextChanged();
    rebuild();
}

bool PaneSidebarModel::isSearching() const
{
    return PaneSidebarRules::isSearching(m_searchText);
}

void PaneSidebarModel::setExpandedGroupId(const std::optional<QString> &groupId)
{
    if (groupId == m_expanded)
        return;
    m_expanded = groupId;
    Q_EMIT expandedGroupIdChanged();
    rebuild();
}

void PaneSidebarModel::toggleGroup(const QString &groupId)
{
    setExpandedGroupId(m_expanded == groupId ? std::nullopt : std::optional<QString>(groupId));
}

void PaneSidebarModel::setAwaitingPaneIds(const QSet<QString> &paneIds)
{
    if (paneIds == m_awaiting)
        return;
    m_awaiting = paneIds;
    if (!m_items.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_items.size() - 1)), {IsAwaitingRole, GroupAwaitingCountRole});
}

int PaneSidebarModel::indexOfPane(const QString &paneId) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        const Item &item = m_items.at(i);
        if (item.row >= 0 && m_filtered.at(item.group).rows.at(item.row).id == paneId)
            return i;
    }
    return -1;
}

int PaneSidebarModel::indexOfGroup(const QString &groupId) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        const Item &item = m_items.at(i);
        if (item.row < 0 && m_filtered.at(item.group).id == groupId)
            return i;
    }
    return -1;
}

QList<PaneSidebarModel::Item> PaneSidebarModel::itemsFor(const QList<PaneGroup> &groups) const
{
    const bool searching = isSearching();
    QList<Item> items;
    for (int g = 0; g < groups.size(); ++g) {
        const PaneGroup &group = groups.at(g);
        items.append({g, -1, QStringLiteral("h:") + group.id});
        if (!searching && m_expanded != group.id)
            continue;
        for (int r = 0; r < group.rows.size(); ++r)
            items.append({g, r, QStringLiteral("r:") + group.rows.at(r).id});
    }
    return items;
}

void PaneSidebarModel::rebuild()
{
    const bool wasEmpty = m_filtered.isEmpty();
    const QList<Item> old = m_items;
    m_filtered = PaneSidebarRules::filteredGroups(m_groups, m_searchText);
    const QList<Item> next = itemsFor(m_filtered);

    // Items kept at both ends stay in place; the span between them is replaced.
    qsizetype prefix = 0;
    while (prefix < old.size() && prefix < next.size() && old.at(prefix).key == next.at(prefix).key)
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < old.size() - prefix && suffix < next.size() - prefix
           && old.at(old.size() - 1 - suffix).key == next.at(next.size() - 1 - suffix).key)
        ++suffix;
    const QList<Item> kept = next.mid(0, prefix) + next.mid(next.size() - suffix);

    if (old.size() - suffix > prefix) {
        beginRemoveRows({}, int(prefix), int(old.size() - suffix - 1));
        m_items = kept;
        endRemoveRows();
    }
    m_items = kept;
    if (next.size() - suffix > prefix) {
        beginInsertRows({}, int(prefix), int(next.size() - suffix - 1));
        m_items = next;
        endInsertRows();
    }
    m_items = next;
    // The kept items may show new counts, labels or collapse.
    if (prefix > 0)
        Q_EMIT dataChanged(index(0), index(int(prefix - 1)));
    if (suffix > 0)
        Q_EMIT dataChanged(index(int(next.size() - suffix)), index(int(next.size() - 1)));
    if (wasEmpty != m_filtered.isEmpty())
        Q_EMIT isEmptyChanged();
}

int PaneSidebarModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant PaneSidebarModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_items.size())
        return {};
    const Item &item = m_items.at(index.row());
    const PaneGroup &group = m_filtered.at(item.group);
    switch (role) {
    case KindRole: return int(item.row < 0 ? ItemKind::Header : ItemKind::Row);
    case PaneRosterModel::GroupIdRole: return group.id;
    case PaneRosterModel::GroupTitleRole: return group.title;
    case CountRole: return int(group.rows.size());
    case PaneRosterModel::GroupRunningCountRole: return group.runningCount;
    case GroupIsStaleRole: return group.isStale;
    case IsCollapsedRole: return !isSearching() && m_expanded != group.id;
    case GroupAwaitingCountRole:
        return int(std::count_if(group.rows.cbegin(), group.rows.cend(),
                                 [this](const PaneRow &row) { return m_awaiting.contains(row.id); }));
    default: break;
    }
    if (item.row < 0)
        return {};
    const PaneRow &row = group.rows.at(item.row);
    if (role == AvatarKindRole)
        return PaneSidebarRules::avatarKind(row.agentKind);
    if (role == IsAwaitingRole)
        return m_awaiting.contains(row.id);
    return PaneRosterModel::paneData(row, role);
}

QHash<int, QByteArray> PaneSidebarModel::roleNames() const
{
    QHash<int, QByteArray> names = PaneRosterModel::paneRoleNames();
    names.insert(KindRole, "kind");
    names.insert(PaneRosterModel::GroupIdRole, "groupId");
    names.insert(PaneRosterModel::GroupTitleRole, "groupTitle");
    names.insert(CountRole, "count");
    names.insert(PaneRosterModel::GroupRunningCountRole, "groupRunningCount");
    names.insert(GroupIsStaleRole, "groupIsStale");
    names.insert(IsCollapsedRole, "isCollapsed");
    names.insert(AvatarKindRole, "avatarKind");
    names.insert(IsAwaitingRole, "isAwaiting");
    names.insert(GroupAwaitingCountRole, "groupAwaitingCount");
    return names;
}
